/*
 * Shows a list of rooms as cards that can be searched by name and filtered by size, and turns
 * presses into signals for the owner to act on. The last list given to render() is kept, so typing
 * or changing the filter redraws from it without asking for rooms again. Each redraw clears the
 * cards, applies both filters, builds a card for each row left and reports the count through
 * status(). The constructor lays out the controls, with the footer and invite section depending on
 * whether the service is dedicated.
 */
#include "pages/room_browser_page.h"

#include "core/catalog/cosmetic_catalog.h"
#include "core/records/match_labels.h"
#include "core/sim/game_config.h"
#include "kit/ui/room_screen.h"
#include "pages/page_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

// The rooms from the inputs are only stored here. The page shows its "no search yet" line until
// render() is called or a control changes.
RoomBrowserPage::RoomBrowserPage(const Inputs &page_inputs, const CosmeticCatalog &cosmetics, const PageKit &page_kit,
                                 const PageKit::Frame &frame)
    : QObject(frame.root), inputs(page_inputs), catalog(cosmetics), kit(page_kit), listed(page_inputs.rooms) {
    QHBoxLayout *controls = PageKit::row(frame.page);
    search = PageKit::edit(controls, QStringLiteral("Oda adıyla ara"));
    search->setObjectName(QStringLiteral("RoomSearch"));
    connect(search, &QLineEdit::textChanged, this, [this] { render(listed); });
    filter = new QComboBox;
    filter->setObjectName(QStringLiteral("RoomModeFilter"));
    filter->setMinimumHeight(PageKit::EDIT_MIN_HEIGHT);
    // The item data carries the size, and 0 stands for no filter in render().
    filter->addItem(QStringLiteral("Tüm modlar"), 0);
    // arg() replaces both "%1" markers at once, so size 2 reads "2v2".
    for (qint64 size : GameConfig::MODES) filter->addItem(QStringLiteral("%1v%1").arg(size), size);
    controls->addWidget(filter);
    // Connected after the items are added: the first item changes the current index, which would
    // otherwise call render() before `list` exists.
    connect(filter, &QComboBox::currentIndexChanged, this, [this] { render(listed); });
    kit.button(controls, QStringLiteral("Yenile"), [this] {
        emit status(QStringLiteral("Odalar aranıyor…"));
        emit refresh_requested();
    })->setObjectName(QStringLiteral("RoomRefresh"));
    // Offered only for a dedicated service that was unavailable when the page was built.
    if (inputs.dedicated && !inputs.available) {
        kit.button(controls, QStringLiteral("Yeniden bağlan"), [this] { emit reconnect_requested(); })
            ->setObjectName(QStringLiteral("RoomReconnect"));
    }

    QPushButton *create = kit.button(frame.footer, QStringLiteral("Oda oluştur"), [this] { emit create_requested(); });
    create->setObjectName(QStringLiteral("RoomCreateOpen"));
    PageKit::primary_action(create);
    if (inputs.dedicated && inputs.quick_available) {
        kit.button(frame.footer, QStringLiteral("Hızlı maç"), [this] { emit quick_requested(); })
            ->setObjectName(QStringLiteral("RoomQuickMatch"));
    }
    if (inputs.dedicated) {
        kit.button(frame.footer, QStringLiteral("Oda koduyla katıl"), [this] { emit code_requested(); })
            ->setObjectName(QStringLiteral("RoomJoinByCode"));
    } else {
        kit.button(frame.footer, QStringLiteral("Davetleri aç"), [this] { emit invites_requested(); })
            ->setObjectName(QStringLiteral("RoomInvites"));
    }

    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("RoomList"));
    list = new QVBoxLayout(holder);
    list->setContentsMargins(0, 0, 0, 0);
    frame.page->addWidget(holder);
    PageKit::label(list, QStringLiteral("Henüz arama sonucu yok. Yenile ile odaları ara."), 18, PageParts::MUTED);

    if (!inputs.dedicated) {
        QWidget *fold = RoomScreen::foldout(frame.page->parentWidget(), QStringLiteral("Arkadaş daveti için kimliğim"));
        fold->setObjectName(QStringLiteral("RoomOwnInvite"));
        // The cast gives null if the foldout has no box layout, and its contents are then left
        // out.
        auto *box = qobject_cast<QBoxLayout *>(fold->layout());
        if (box) {
            PageKit::label(box, QStringLiteral("Davet kimliğin"), 17, PageParts::MUTED);
            QLineEdit *own = PageKit::edit(box, QString(), inputs.actor);
            own->setReadOnly(true);
            const QString actor = inputs.actor;
            kit.button(box, QStringLiteral("Kimliği kopyala"), [actor] { QApplication::clipboard()->setText(actor); });
        }
    }
}

// Any unknown or empty value gets the general "Özel oda" label instead of an empty text.
QString RoomBrowserPage::room_visibility(const QString &value) {
    if (value == u"public") return QStringLiteral("Herkese açık");
    if (value == u"password") return QStringLiteral("Şifreli");
    if (value == u"private") return QStringLiteral("Yalnız davetliler");
    return QStringLiteral("Özel oda");
}

// Replaces the stored list and returns how many rooms passed the filters. The search and filter
// handlers pass `listed` itself, so the assignment must stay harmless when both are the same list.
int RoomBrowserPage::render(const QVariantList &rooms) {
    listed = rooms;
    PageParts::clear(list);
    // Both sides are lowercased and the query is trimmed, so " AR " finds "Bar"; an input of
    // spaces alone filters nothing.
    const QString query = search ? search->text().trimmed().toLower() : QString();
    const qint64 size_filter = filter ? filter->currentData().toLongLong() : 0;
    shown_count = 0;
    for (const QVariant &entry : rooms) {
        const QVariantMap row = entry.toMap();
        if (!query.isEmpty() && !row.value(QStringLiteral("name")).toString().toLower().contains(query)) continue;
        if (size_filter != 0 && row.value(QStringLiteral("size")).toLongLong() != size_filter) continue;
        _card(row);
        ++shown_count;
    }
    if (shown_count == 0) {
        // Tells an empty list from one whose rooms were all filtered out, because the advice
        // differs: create a room, or loosen the filters.
        QVBoxLayout *empty = rooms.isEmpty() ? PageParts::section(list, QStringLiteral("HENÜZ BİR ODA YOK"))
                                             : PageParts::section(list, QStringLiteral("EŞLEŞEN ODA YOK"));
        empty->parentWidget()->setObjectName(QStringLiteral("RoomListEmpty"));
        PageKit::label(empty,
                       rooms.isEmpty() ? QStringLiteral("İlk odayı sen oluştur veya arkadaşının oda koduyla katıl.")
                                       : QStringLiteral("Oda adını veya mod filtresini değiştir."),
                       18, PageParts::MUTED);
    }
    emit status(QStringLiteral("%1 oda gösteriliyor · Gecikme henüz ölçülmedi").arg(shown_count));
    return shown_count;
}

// Adds one card to the end of the list. A missing theme or gameplay value is read as "classic".
void RoomBrowserPage::_card(const QVariantMap &row) {
    QVBoxLayout *card = PageKit::card(list);
    card->parentWidget()->setObjectName(QStringLiteral("RoomCard"));
    QHBoxLayout *line = PageKit::row(card);
    auto *titles = new QVBoxLayout;
    line->addLayout(titles, 3);
    QLabel *name = PageKit::label(titles, row.value(QStringLiteral("name")).toString(), 22);
    name->setObjectName(QStringLiteral("RoomCardName"));
    name->setWordWrap(false);
    name->setMaximumWidth(420);
    // Cuts the name by its measured width in the label's own font, so a long name ends in an
    // ellipsis within 420 pixels instead of widening the card.
    name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, 420));
    const QString arena = catalog.style(QStringLiteral("arena"), row.value(QStringLiteral("arena_theme"), QStringLiteral("classic")));
    // The ids and labels are parallel lists. An id that is not found gives -1, which is raised to
    // 0, so the first label is used.
    const int arena_index = std::max<qsizetype>(0, catalog.style_ids(QStringLiteral("arena")).indexOf(arena));
    const QString stadium = catalog.style_labels(QStringLiteral("arena")).value(arena_index);
    PageKit::label(titles, stadium + QStringLiteral("  /  ") + room_visibility(row.value(QStringLiteral("visibility")).toString()),
                   16, PageParts::MUTED)
        ->setObjectName(QStringLiteral("RoomCardAccess"));
    const QString gameplay = row.value(QStringLiteral("gameplay"), QStringLiteral("classic")).toString();
    PageKit::label(line,
                   MatchLabels::gameplay_label(gameplay) + QStringLiteral(" · ") +
                       MatchLabels::room_format(gameplay, row.value(QStringLiteral("size")).toLongLong()),
                   18)
        ->setObjectName(QStringLiteral("RoomCardFormat"));
    const qint64 count = row.value(QStringLiteral("count")).toLongLong();
    const qint64 capacity = row.value(QStringLiteral("capacity")).toLongLong();
    PageKit::label(line, QStringLiteral("%1 / %2\noyuncu + seyirci").arg(count).arg(capacity), 18)
        ->setObjectName(QStringLiteral("RoomCardCount"));
    const QString id = row.value(QStringLiteral("id")).toString();
    const bool password = row.value(QStringLiteral("visibility")).toString() == u"password";
    // The id and the password flag are captured by value because the row is gone when the button
    // is pressed. A room with a password goes to the prompt signal instead of joining directly.
    QPushButton *join = kit.button(line, QStringLiteral("Katıl"), [this, id, password] {
        if (password) {
            emit password_requested(id);
        } else {
            emit join_requested(id);
        }
    });
    join->setObjectName(QStringLiteral("RoomCardJoin"));
    // A count of 8 with a capacity of 8 closes the button, while 7 leaves it open. Missing numbers
    // read as 0 and 0, which also counts as full.
    if (count >= capacity) {
        join->setText(QStringLiteral("Dolu"));
        join->setEnabled(false);
    }
}

}  // namespace kovrat
