/*
 * Lays out a one-field form and turns its two outcomes, save and skip, into signals. The save
 * button and the return key share one signal carrying the trimmed text. The field itself enforces
 * just the upper length; the other naming rules are shown as text.
 */
#include "pages/nickname_page.h"

#include "kit/ui/app_style.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr int NAME_FIELD_HEIGHT = 64;
const QColor MUTED{0x8d, 0x9a, 0xb0};

}  // namespace

NicknamePage::NicknamePage(const PageKit &kit, const PageKit::Frame &frame) : QObject(frame.root) {
    QVBoxLayout *section = PageKit::card(frame.page);
    PageKit::label(section, QStringLiteral("MAÇLARDA GÖRÜNECEK ADIN"), 22);
    PageKit::label(section, QStringLiteral("Arkadaşların seni bu adla bulabilecek."), 18, MUTED);
    PageKit::label(section, QStringLiteral("3–20 karakter. A–Z harfleri, 0–9 rakamları ve alt çizgi (_) kullanabilirsin."),
                   18, MUTED)
        ->setWordWrap(true);
    field = PageKit::edit(frame.page, QStringLiteral("Örn. SahaUstasi"));
    // The style sheet below selects the field by this name, so the two must change together or the
    // gold border is lost.
    field->setObjectName(QStringLiteral("GuidedNickname"));
    // The cap counts the raw text before trimming: two leading spaces leave room for 18 more
    // characters.
    field->setMaxLength(MAX_LENGTH);
    field->setMinimumHeight(NAME_FIELD_HEIGHT);
    // The one thing to fill in on this page stands out in the accent gold.
    field->setStyleSheet(QStringLiteral("QLineEdit#GuidedNickname { border: 2px solid %1; }").arg(AppStyle::GOLD.name()));
    connect(field, &QLineEdit::returnPressed, this, [this] { emit save_requested(name()); });
    QHBoxLayout *actions = PageKit::row(frame.page);
    QPushButton *save = kit.button(actions, QStringLiteral("KULLANICI ADINI KAYDET"), [this] { emit save_requested(name()); });
    save->setObjectName(QStringLiteral("SaveGuidedNickname"));
    PageKit::primary_action(save);
    QPushButton *skip = kit.button(actions, QStringLiteral("DAHA SONRA"), [this] { emit skip_requested(); });
    skip->setObjectName(QStringLiteral("SkipNickname"));
}

QString NicknamePage::name() const { return field->text().trimmed(); }

void NicknamePage::release_keyboard() {
    // Losing the focus ends editing; the on-screen keyboard is then asked to hide separately.
    field->clearFocus();
    if (QInputMethod *keyboard = QGuiApplication::inputMethod()) keyboard->hide();
}

}  // namespace kovrat
