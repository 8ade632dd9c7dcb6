/*
 * Draws the party from scratch on every render(): the old body and footer buttons are discarded,
 * then either the founding card or the roster, controls and friend list are built from the two
 * maps passed in. Button presses leave as action_requested with a kind and its values, and a press
 * alone changes nothing on the page; a new state shows when render() is called again. Between
 * renders the page remembers the widgets to remove and whether the player leads.
 */
#include "pages/party_page.h"

#include "kit/ui/skin_preview.h"
#include "pages/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

namespace {
const QColor WHITE{0xf1, 0xee, 0xe4};
}  // namespace

// Nothing is drawn until the first render(). The market and the kit are kept by reference and must
// outlive the page; the frame is copied.
PartyPage::PartyPage(const QString &own_actor, const QString &skin, const RemoteMarket &products, const PageKit &page_kit,
                     const PageKit::Frame &page_frame)
    : QObject(page_frame.root), actor(own_actor), disk_skin(skin), market(products), kit(page_kit), frame(page_frame) {}

QPushButton *PartyPage::_button(QBoxLayout *parent, const QString &text, const QString &name, std::function<void()> press) {
    QPushButton *button = kit.button(parent, text, std::move(press));
    button->setObjectName(name);
    return button;
}

// The footer buttons sit in the frame's footer, outside the body, so they are tracked separately.
// Hiding takes the old widgets off the screen at once, while deleteLater() keeps them alive until
// control is back in the event loop, which matters when a render is triggered by one of their own
// clicks.
void PartyPage::_clear() {
    if (body) {
        body->hide();
        body->deleteLater();
    }
    for (const QPointer<QWidget> &item : std::as_const(footer_items)) {
        // A button already destroyed elsewhere reads as null here.
        if (!item) continue;
        item->hide();
        item->deleteLater();
    }
    footer_items.clear();
}

void PartyPage::render(const QVariantMap &party, const QVariantMap &social) {
    _clear();
    body = new QWidget;
    body->setObjectName(QStringLiteral("PartyBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    frame.page->addWidget(body);

    const QString id = party.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        // Without a party the flag must drop here, or leader() would keep the answer from the
        // previous render.
        leading = false;
        emit format_changed(0);
        QVBoxLayout *found = PageParts::section(column, QStringLiteral("GRUBUNU KUR"), PageParts::GOLD);
        PageKit::label(found, QStringLiteral("Arkadaşlarınla aynı takımda 2v2 veya 3v3 oyna."), 18, PageParts::MUTED);
        QPushButton *create = _button(found, QStringLiteral("GRUP OLUŞTUR"), QStringLiteral("PartyCreate"), [this] {
            emit action_requested(QStringLiteral("create"), {{QStringLiteral("skin"), disk_skin}});
        });
        PageKit::primary_action(create);
        return;
    }

    const QVariantList members = party.value(QStringLiteral("members")).toList();
    const QString leader_id = party.value(QStringLiteral("leader")).toString();
    const bool locked = party.value(QStringLiteral("locked")).toBool();
    const int mode = party.value(QStringLiteral("mode")).toInt();
    // The empty check matters when both ids are missing: two empty strings would match and make
    // the player leader.
    leading = !actor.isEmpty() && leader_id == actor;
    emit format_changed(mode);
    bool own_ready = false;
    // Starts false for an empty roster; otherwise a single unready member turns it false for good.
    bool all_ready = !members.isEmpty();
    QSet<QString> member_actors;
    QVBoxLayout *roster = PageParts::section(column, QStringLiteral("%1 / 3 OYUNCU").arg(members.size()), PageParts::GOLD);
    for (const QVariant &entry : members) {
        const QVariantMap member = entry.toMap();
        const bool ready = member.value(QStringLiteral("ready")).toBool();
        const QString who = member.value(QStringLiteral("actor")).toString();
        member_actors.insert(who);
        if (who == actor) own_ready = ready;
        all_ready = all_ready && ready;
        QHBoxLayout *row = PageKit::row(roster);
        auto *disc = new SkinPreview(market);
        disc->setObjectName(QStringLiteral("PartyMemberDisc"));
        disc->disk_skin = member.value(QStringLiteral("skin")).toString();
        disc->setFixedSize(64, 64);
        row->addWidget(disc);
        auto *line = new QVBoxLayout;
        row->addLayout(line, 1);
        QLabel *name = PageKit::label(line,
                                      member.value(QStringLiteral("name")).toString() +
                                          (who == leader_id ? QStringLiteral(" · LİDER") : QString()),
                                      20, WHITE);
        name->setObjectName(QStringLiteral("PartyMemberName"));
        QLabel *state = PageKit::label(line, ready ? QStringLiteral("HAZIR") : QStringLiteral("HAZIRLANIYOR"), 16,
                                       ready ? PageParts::GOLD : PageParts::MUTED);
        state->setObjectName(QStringLiteral("PartyMemberReady"));
    }

    QHBoxLayout *controls = PageKit::row(column);
    for (int size : {2, 3}) {
        QPushButton *choice = _button(controls, QStringLiteral("%1v%1").arg(size), QStringLiteral("PartyMode%1").arg(size),
                                      [this, size] { emit action_requested(QStringLiteral("mode"), {{QStringLiteral("mode"), size}}); });
        // A mode must hold the current roster: with three members 2v2 is disabled and 3v3 stays
        // open to the leader of an unlocked party.
        choice->setEnabled(leading && !locked && size >= members.size());
        if (size == mode) PageKit::primary_action(choice);
    }
    QPushButton *ready = _button(controls, own_ready ? QStringLiteral("HAZIR DEĞİLİM") : QStringLiteral("HAZIRIM"),
                                 QStringLiteral("PartyReady"), [this, own_ready] {
                                     // The press sends the opposite of the readiness captured at
                                     // this render, so own_ready = false sends true, and repeated
                                     // presses send the same value until the next render.
                                     emit action_requested(QStringLiteral("ready"), {{QStringLiteral("ready"), !own_ready},
                                                                                     {QStringLiteral("skin"), disk_skin}});
                                 });
    ready->setEnabled(!locked);

    QPushButton *search = _button(frame.footer, QStringLiteral("MAÇ BUL"), QStringLiteral("PartySearch"),
                                  [this] { emit action_requested(QStringLiteral("search"), {}); });
    PageKit::primary_action(search);
    // Two ready members are enough for the leader to search; a third who is not ready disables the
    // button again.
    search->setEnabled(leading && !locked && members.size() >= 2 && all_ready);
    // Leaving stays enabled whatever the lock, the leader or the readiness.
    QPushButton *leave = _button(frame.footer, QStringLiteral("GRUPTAN AYRIL"), QStringLiteral("PartyLeave"),
                                 [this] { emit action_requested(QStringLiteral("leave"), {}); });
    // Remembered for the next _clear(), since deleting the body does not reach the footer.
    footer_items = {search, leave};

    QVBoxLayout *friends = PageParts::section(column, QStringLiteral("ARKADAŞLAR"));
    int online = 0;
    for (const QVariant &entry : social.value(QStringLiteral("friends")).toList()) {
        const QVariantMap contact = entry.toMap();
        if (!contact.value(QStringLiteral("online")).toBool()) continue;
        // Counted before the party check, so a sole online friend who is already a member still
        // suppresses the empty-list text.
        online += 1;
        const QString account = contact.value(QStringLiteral("account")).toString();
        QHBoxLayout *row = PageKit::row(friends);
        auto *line = new QVBoxLayout;
        row->addLayout(line, 1);
        PageKit::label(line, contact.value(QStringLiteral("name")).toString(), 20, WHITE)
            ->setObjectName(QStringLiteral("PartyFriendName"));
        // A friend already in the party is on the roster above: nothing to invite. Members go by their
        // devices' actor ids, which the friend's row lists.
        const QStringList devices = contact.value(QStringLiteral("actors")).toStringList();
        const auto in_party = [&](const QString &device) { return member_actors.contains(device); };
        // The row with the name is already in place; just the invitation is left out.
        if (std::any_of(devices.cbegin(), devices.cend(), in_party)) continue;
        QPushButton *invite = _button(row, QStringLiteral("GRUBA DAVET ET"), QStringLiteral("PartyInvite"), [this, account] {
            emit action_requested(QStringLiteral("invite"), {{QStringLiteral("target"), account}});
        });
        // With MAX_MEMBERS at 3, a party of two can still invite and a party of three cannot.
        invite->setEnabled(leading && !locked && members.size() < MAX_MEMBERS);
    }
    if (online == 0) {
        PageKit::label(friends, QStringLiteral("Çevrim içi arkadaşın yok."), 18, PageParts::MUTED)
            ->setObjectName(QStringLiteral("PartyNoFriends"));
    }
}

}  // namespace kovrat
