/*
 * Lays out the version lines, the notes and the buttons once, then follows the release check
 * through show_release, which copies its state into the widgets. Clicks leave as signals, so
 * checking, downloading and going back are done by the receiver. Call show_release whenever the
 * check changes, because the page does not watch it.
 */
#include "pages/updates_page.h"

#include "services/release_check.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

UpdatesPage::UpdatesPage(const PageKit &kit, const PageKit::Frame &frame, const QString &version,
                         const QString &content)
    : QObject(frame.root) {
    PageKit::label(frame.page, QStringLiteral("Kurulu sürüm: ") + version);
    PageKit::label(frame.page, QStringLiteral("İçerik paketi: ") + content);
    PageKit::label(frame.page, QStringLiteral("Görsel içerikleri açılışta yükleyebilir veya mevcut içerikle devam edebilirsin."), 18);
    PageKit::label(frame.page, QStringLiteral("Oyun uyumluluğu için gereken sürümler güncellenmeden oyun açılmaz."), 18);
    // Empty until the first show_release call fills in the check's status text.
    note_label = PageKit::label(frame.page, QString(), 20, QColor(0xe4, 0xc7, 0x7e));
    note_label->setObjectName(QStringLiteral("UpdateNote"));
    PageKit::label(frame.page, QStringLiteral("Güncelle, resmi APK bağlantısını tarayıcıda açar."), 18);
    PageKit::label(frame.page, QStringLiteral("Kurulumu Android üzerinden onaylarsın; oyunu silmen gerekmez."), 18);
    QHBoxLayout *actions = PageKit::row(frame.page);
    retry = kit.button(actions, QStringLiteral("APK sürümünü kontrol et"), [this] { emit check_requested(); });
    retry->setObjectName(QStringLiteral("RetryUpdateCheck"));
    download = kit.button(actions, QStringLiteral("Güncelle  ›"), [this] { emit download_requested(); });
    download->setObjectName(QStringLiteral("OpenUpdateDownload"));
    PageKit::primary_action(download);
    kit.button(frame.footer, QStringLiteral("‹ Geri"), [this] { emit back_requested(); })
        ->setObjectName(QStringLiteral("LeaveUpdates"));
}

// Every value is set anew from the check, so calls can repeat or come in any order of states.
void UpdatesPage::show_release(const ReleaseCheck &check) {
    const ReleaseCheck::State state = check.state();
    note_label->setText(check.status_text());
    // Off while a check runs, so the button can't ask for a second one.
    retry->setEnabled(!check.busy());
    offered = state == ReleaseCheck::State::AVAILABLE || state == ReleaseCheck::State::REQUIRED;
    download->setVisible(offered);
}

QString UpdatesPage::note() const { return note_label->text(); }

// Answers from the stored flag, since a widget's isVisible() is also false while the page around
// it is hidden.
bool UpdatesPage::download_offered() const { return offered; }

bool UpdatesPage::check_enabled() const { return retry->isEnabled(); }

}  // namespace kovrat
