#pragma once

#include <QColor>
#include <QString>
#include <functional>

class QBoxLayout;
class QComboBox;
class QVBoxLayout;
class QWidget;

namespace kovrat {

// Small builders the room and social pages share: a titled section's column as a layout, emptying a list
// widget, and the one confirmation panel a page may hold at a time. Static only.
class PageParts {
public:
    PageParts() = delete;

    static inline const QColor GOLD{0xe4, 0xc7, 0x7e};
    static inline const QColor MUTED{0x9d, 0xb0, 0xcc};
    static inline const QColor CYAN{0x6f, 0xe3, 0xf0};
    static inline const QColor GREEN{0x7c, 0xe0, 0x9a};
    static inline const QColor RED{0xf4, 0x77, 0x80};
    static inline const QColor BLUE{0x72, 0xbf, 0xff};
    static constexpr const char *CONFIRM_NAME = "PageConfirmation";

    // A RoomScreen section under `parent` (a box layout's widget), its content column as a layout.
    static QVBoxLayout *section(QBoxLayout *parent, const QString &title, const QColor &accent = QColor());
    // Hides and frees every item of `layout` (widgets and nested layouts).
    static void clear(QBoxLayout *layout);
    // A labelled option list in its own column of `row`.
    static QComboBox *choice(QBoxLayout *row, const QString &caption, const QString &name);

    // A confirmation panel centred on `root` at `width` x `height`: the title, the text and the two buttons.
    // Either answer frees it; `confirmed` or `cancelled` runs after it is hidden. Null while another confirmation shows.
    static QWidget *confirm(QWidget *root, const QString &title, const QString &text, const QString &yes,
                            const QString &no, std::function<void()> confirmed, std::function<void()> cancelled = {},
                            int width = 520, int height = 180);
    // True while `root` holds a visible confirmation that is not being freed.
    static bool has_confirmation(const QWidget *root);
};

}  // namespace kovrat
