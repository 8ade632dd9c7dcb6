/*
 * Builds the ranked lobby once and afterwards redraws only what the client can change. The
 * constructor fills the lobby's centre with the crest and two labels, fills the footer with the
 * buttons, and turns button presses into signals. The standing label starts empty and the tier
 * label holds a general title, so refresh() has to run before the player's own standing is seen.
 * refresh() takes its standing text from standing_text(), which depends on nothing but the client
 * passed in.
 */
#include "pages/ranked_page.h"

#include "kit/ui/boutique_style.h"
#include "kit/ui/room_screen.h"
#include "services/ranked_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace kovrat {

RankedPage::RankedPage(const PageKit &kit, const PageKit::Frame &frame, const RemoteMarket &market,
                       const QueueLobby::Own &own, bool available, bool in_party)
    : QObject(frame.root) {
    // The cast gives null when the frame's root is not a RoomScreen, and the format step is then
    // skipped.
    if (auto *shell = qobject_cast<RoomScreen *>(frame.root)) shell->set_match_format(1);
    queue_lobby = new QueueLobby(kit, frame, market, QStringLiteral("SEZON YOLCULUĞU"), own);
    QHBoxLayout *row = PageKit::row(queue_lobby->centre());
    row->setSpacing(28);
    // The packaged crest, 68 px square with its aspect kept.
    QSvgRenderer art(QStringLiteral(":/assets/ui/boutique/ranked.svg"));
    art.setAspectRatioMode(Qt::KeepAspectRatio);
    QPixmap picture(68, 68);
    // A new QPixmap has undefined contents, so it is cleared before the crest is drawn over it.
    picture.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, which ends painting before the pixmap is handed to
        // the label.
        QPainter painter(&picture);
        art.render(&painter);
    }
    auto *crest = new QLabel;
    crest->setObjectName(QStringLiteral("RankedCrest"));
    crest->setFixedSize(68, 68);
    crest->setPixmap(picture);
    row->addWidget(crest);
    auto *column = new QVBoxLayout;
    row->addLayout(column, 1);
    tier = BoutiqueStyle::label(QStringLiteral("DERECELİ"), nullptr, 30, BoutiqueStyle::GOLD);
    tier->setObjectName(QStringLiteral("RankedTier"));
    column->addWidget(tier);
    standing = BoutiqueStyle::label(QString(), nullptr, 22, BoutiqueStyle::MUTED);
    standing->setObjectName(QStringLiteral("RankedStanding"));
    standing->setWordWrap(true);
    column->addWidget(standing);
    modes = queue_lobby->dialog(QStringLiteral("MODU DEĞİŞTİR"), QStringLiteral("ModeLobbyDialog"), QueueLobby::GOLD);
    QPushButton *unranked = kit.button(QueueLobby::body(modes), QStringLiteral("DERECESİZ · 1v1 / 2v2 / 3v3"), [this] {
        if (modes) modes->hide();
        emit unranked_requested();
    });
    unranked->setObjectName(QStringLiteral("RankedUnranked"));
    frame.footer->addStretch(1);
    queue_lobby->add_actions(frame.footer, modes, in_party);
    // The retry button is fixed at construction: refresh() neither adds nor removes it when
    // availability changes.
    if (!available) {
        QPushButton *retry = kit.button(frame.footer, QStringLiteral("YENİDEN DENE"), [this] { emit retry_requested(); });
        retry->setObjectName(QStringLiteral("RankedRetry"));
    }
    search = kit.button(frame.footer, QStringLiteral("MAÇ BUL  ›"), [this] { emit search_requested(); });
    search->setObjectName(QStringLiteral("RankedSearch"));
    search->setFixedSize(210, 56);
    PageKit::primary_action(search);
}

// The order of the checks matters: an unavailable service hides any note, and a note hides the
// record.
QString RankedPage::standing_text(const RankedClient &client) {
    if (!client.available()) return QStringLiteral("Dereceli maçlar bu test sunucusunda henüz açık değil.");
    if (!client.note().isEmpty()) return client.note();
    const QVariantMap record = client.standing();
    if (record.isEmpty()) return QStringLiteral("Lig kaydın yükleniyor…");
    const qint64 games = record.value("games").toLongLong();
    const qint64 marks = record.value("marks").toLongLong();
    QString progress;
    if (games < RankedClient::PLACEMENTS) {
        progress = QStringLiteral("%1 yerleştirme maçı kaldı").arg(record.value("placements_left").toLongLong());
    } else if (record.value("tier").toString() == u"Ustalık") {
        // Marks count from 84 here and never show below zero: 90 marks read as 6, 80 as 0.
        progress = QStringLiteral("%1 ustalık işareti").arg(std::max<qint64>(0, marks - 84));
    } else {
        // Shows the marks within the current group of three: 7 marks give "1 / 3", and 6 give "0 /
        // 3".
        progress = QStringLiteral("%1 / 3 işaret").arg(marks % 3);
    }
    return QStringLiteral("%1 SEZONU\n%2 maç · %3 galibiyet\n%4")
        .arg(record.value("season").toString())
        .arg(games)
        .arg(record.value("wins").toLongLong())
        .arg(progress);
}

void RankedPage::refresh(const RankedClient &client, bool in_party) {
    if (tier) tier->setText(client.rank_title());
    if (standing) standing->setText(standing_text(client));
    if (search) {
        // A loaded standing is required, and any running match, awaited room, pending result or
        // party blocks the search.
        search->setEnabled(client.available() && !client.standing().isEmpty() && !client.active() &&
                           !client.awaiting_room() && !client.pending_result() && !in_party);
    }
}

}  // namespace kovrat
