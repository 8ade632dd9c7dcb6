/*
 * Shows one text field and a join button, set up for either a room code or a password. Enter and
 * the button both end in submit(), which emits join_requested with the code and an empty password,
 * or with the stored room id and the typed password.
 */
#include "pages/room_join_page.h"

#include "pages/page_parts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovrat {

RoomJoinPage::RoomJoinPage(Kind page_kind, const QString &room_id, const PageKit &kit, const PageKit::Frame &frame)
    : QObject(frame.root), kind(page_kind), room(room_id) {
    const bool code = kind == Kind::Code;
    QVBoxLayout *section = PageParts::section(frame.page, code ? QStringLiteral("ODA KODU") : QStringLiteral("GİRİŞ ŞİFRESİ"));
    input = PageKit::edit(section, code ? QStringLiteral("Arkadaşının paylaştığı oda kodu") : QStringLiteral("Oda şifresi"));
    input->setObjectName(code ? QStringLiteral("RoomJoinCode") : QStringLiteral("RoomJoinPassword"));
    input->setMaxLength(code ? MAX_CODE : MAX_PASSWORD);
    if (!code) input->setEchoMode(QLineEdit::Password);
    connect(input, &QLineEdit::returnPressed, this, &RoomJoinPage::submit);
    QPushButton *join = kit.button(frame.footer, QStringLiteral("Katıl"), [this] { submit(); });
    join->setObjectName(QStringLiteral("RoomJoinSubmit"));
}

void RoomJoinPage::submit() {
    if (!input) return;
    if (kind == Kind::Code) {
        // Blanks picked up when pasting are dropped, so " AB12 " asks for "AB12"; a code of blanks
        // alone counts as empty.
        const QString code = input->text().trimmed();
        if (code.isEmpty()) {
            emit status(QStringLiteral("Oda kodunu gir."));
            return;
        }
        emit join_requested(code, QString());
        return;
    }
    // The password goes as typed, blanks included; an empty one too: the server decides.
    emit join_requested(room, input->text());
}

}  // namespace kovrat
