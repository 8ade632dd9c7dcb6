/*
 * Turns a snapshot of a player's card and the social view into a profile with footer actions and a
 * report form. The constructor reads the inputs once and derives captions and enabled states from
 * them; they are not rewritten later, so a changed relation needs a page built from new inputs.
 * Presses leave as signals, with blocking and unblocking going through a confirmation panel on the
 * root first.
 */
#include "pages/player_card_page.h"

#include "kit/ui/profile_portrait.h"
#include "pages/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovrat {

// Built on the first call and shared afterwards, so the returned reference stays valid.
const QList<std::pair<QString, QString>> &PlayerCardPage::reasons() {
    static const QList<std::pair<QString, QString>> LIST{{QStringLiteral("Uygunsuz davranış"), QStringLiteral("abuse")},
                                                         {QStringLiteral("Hile şüphesi"), QStringLiteral("cheating")},
                                                         {QStringLiteral("Oyunu terk / AFK"), QStringLiteral("afk")},
                                                         {QStringLiteral("Uygunsuz oyuncu adı"), QStringLiteral("name")}};
    return LIST;
}

PlayerCardPage::PlayerCardPage(const Inputs &page_inputs, const RemoteMarket &market, const PageKit &kit,
                               const PageKit::Frame &frame)
    : QObject(frame.root), inputs(page_inputs), root(frame.root) {
    const QVariantMap &card = inputs.card;
    const bool loaded = !card.isEmpty();
    QVBoxLayout *section = PageParts::section(frame.page, QStringLiteral("OYUNCU KARTI"), PageParts::GOLD);
    QHBoxLayout *line = PageKit::row(section);
    auto *portrait = new ProfilePortrait(market);
    portrait->setObjectName(QStringLiteral("PublicProfilePortrait"));
    portrait->setFixedSize(128, 128);
    const QString avatar = card.value(QStringLiteral("avatar")).toString();
    // The card's avatar wins; the skin passed in covers both a card without one and a card that
    // has not arrived.
    portrait->disk_skin = avatar.isEmpty() ? inputs.skin : avatar;
    // An empty card has no frame to look up, so it gets the starter frame.
    const QString frame_id = loaded ? ProfilePortrait::equipped_frame(card) : QStringLiteral("starter");
    portrait->set_frame_id(frame_id);
    line->addWidget(portrait);
    auto *texts = new QVBoxLayout;
    line->addLayout(texts, 1);
    const QString username = card.value(QStringLiteral("username")).toString();
    PageKit::label(texts, username.isEmpty() ? inputs.name : username, 30)->setObjectName(QStringLiteral("PublicProfileName"));
    if (loaded) {
        for (const QVariant &entry : card.value(QStringLiteral("titles")).toList()) {
            const QVariantMap title = entry.toMap();
            // The card names its chosen title by id; the label comes from the matching entry, and
            // no title line appears when none matches.
            if (title.value(QStringLiteral("id")) == card.value(QStringLiteral("title"))) {
                PageKit::label(texts, title.value(QStringLiteral("label")).toString(), 18, PageParts::GOLD)
                    ->setObjectName(QStringLiteral("PublicProfileTitle"));
            }
        }
        PageKit::label(texts, ProfilePortrait::frame_name(frame_id) + QStringLiteral(" çerçeve"), 17, PageParts::MUTED);
        PageKit::label(texts, QStringLiteral("%1 EŞLEŞME GALİBİYETİ").arg(card.value(QStringLiteral("wins")).toLongLong()), 18)
            ->setObjectName(QStringLiteral("PublicProfileWins"));
        const QString bio = card.value(QStringLiteral("bio")).toString();
        if (!bio.isEmpty()) PageKit::label(section, bio, 18)->setObjectName(QStringLiteral("PublicProfileBio"));
    } else {
        PageKit::label(texts, QStringLiteral("Profil bilgileri henüz yüklenmedi."), 17, PageParts::MUTED);
        // The reload button exists in this branch alone and merely asks for the data.
        kit.button(texts, QStringLiteral("YENİLE"), [this] { emit reload_requested(); })->setObjectName(QStringLiteral("PublicProfileReload"));
    }

    const QString account = inputs.account;
    const bool blocked = _in(QStringLiteral("blocked"));
    const bool incoming = _in(QStringLiteral("requests"));
    // The action is fixed by the state at construction: a player listed under "requests" gets
    // accept, otherwise the press sends a new request.
    friend_button = kit.button(frame.footer, friend_caption(), [this, account, incoming] {
        emit social_action(incoming ? QStringLiteral("accept") : QStringLiteral("request"), account);
    });
    friend_button->setObjectName(QStringLiteral("PlayerFriend"));
    PageKit::primary_action(friend_button);
    // An incoming request leaves the button enabled, since accepting it is still to be done.
    friend_button->setEnabled(!blocked && !_in(QStringLiteral("friends")) && !_in(QStringLiteral("sent")));
    kit.button(frame.footer, blocked ? QStringLiteral("ENGELİ KALDIR") : QStringLiteral("ENGELLE"), [this, blocked] {
        confirm_block(blocked);
    })->setObjectName(QStringLiteral("PlayerBlock"));

    QVBoxLayout *report = PageParts::section(frame.page, QStringLiteral("OYUNCUYU RAPORLA"));
    reason = new QComboBox;
    reason->setObjectName(QStringLiteral("PlayerReportReason"));
    reason->setMinimumHeight(48);
    // The Turkish text is displayed and the short code rides along as item data, so choosing
    // "Oyunu terk / AFK" reports "afk".
    for (const auto &[shown, sent] : reasons()) reason->addItem(shown, sent);
    report->addWidget(reason);
    report_button = kit.button(report, QStringLiteral("RAPOR GÖNDER"), [this, account] {
        // Disabled before the signal goes out, so a double press emits one report; nothing on this
        // page enables it again.
        report_button->setEnabled(false);
        emit report_requested(account, reason->currentData().toString());
    });
    report_button->setObjectName(QStringLiteral("PlayerReport"));
    // One report per player: a second one would only repeat the first.
    report_button->setEnabled(!inputs.reported);
}

// Scans the named list for this page's account; a missing list converts to an empty one and gives
// false.
bool PlayerCardPage::_in(const QString &list) const {
    for (const QVariant &row : inputs.social.value(list).toList()) {
        if (row.toMap().value(QStringLiteral("account")).toString() == inputs.account) return true;
    }
    return false;
}

// The first match wins, so the order is the priority: a blocked player who also appears among the
// friends reads ENGELLENDİ.
QString PlayerCardPage::friend_caption() const {
    if (_in(QStringLiteral("blocked"))) return QStringLiteral("ENGELLENDİ");
    if (_in(QStringLiteral("friends"))) return QStringLiteral("ARKADAŞIN");
    if (_in(QStringLiteral("sent"))) return QStringLiteral("İSTEK GÖNDERİLDİ");
    if (_in(QStringLiteral("requests"))) return QStringLiteral("KABUL ET");
    return QStringLiteral("ARKADAŞ EKLE");
}

bool PlayerCardPage::has_confirmation() const { return PageParts::has_confirmation(root); }

// The footer button passes the current blocked state, so true offers to lift the block. Declining
// just closes the panel, and PageParts::confirm opens nothing while another confirmation is
// showing.
void PlayerCardPage::confirm_block(bool unblock) {
    const QString account = inputs.account;
    if (unblock) {
        PageParts::confirm(root, QStringLiteral("Engeli kaldır"),
                           QStringLiteral("İstek ve davetleri yeniden alabilirsin. Arkadaşlık otomatik geri eklenmez."),
                           QStringLiteral("Engeli kaldır"), QStringLiteral("Vazgeç"),
                           [this, account] { emit social_action(QStringLiteral("unblock"), account); });
        return;
    }
    PageParts::confirm(root, QStringLiteral("Oyuncuyu engelle"),
                       QStringLiteral("Arkadaşlık ve aynı gruptaki üyeliğin kaldırılır. Bu oyuncunun isteklerini, davetlerini, "
                                      "sohbetini ve sesini almazsın. Devam eden maçtan çıkılmaz."),
                       QStringLiteral("Engelle"), QStringLiteral("Vazgeç"),
                       [this, account] { emit social_action(QStringLiteral("block"), account); });
}

}  // namespace kovrat
