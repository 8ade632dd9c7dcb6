/*
 * Builds the first page a player sees: an introduction on the left and a panel of choices on the
 * right, over a darkened stadium picture. The constructor stacks three full-size layers, and
 * resizeEvent() keeps them as large as the screen. The three ways to start are only passed on as
 * signals, so whoever owns the screen carries them out and can answer through set_status(). The
 * two legal texts are opened here directly.
 */
#include "menu/welcome_screen.h"

#include "menu/arena_backdrop.h"
#include "menu/legal_notice.h"
#include "menu/menu_style.h"
#include "menu/mode_illustration.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace kovrat {

namespace {

// The vertical shade that darkens the stadium picture under the texts.
class Shade : public QWidget {
public:
    // Lets mouse events pass through, since the shade covers the whole screen and is there only to
    // be seen.
    explicit Shade(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        // The gradient spans the current height, so it always ends at the bottom edge. The opacity
        // rises from 150 to 235 of 255, about 192 halfway down.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(3, 8, 16, 150));
        gradient.setColorAt(1.0, QColor(3, 8, 16, 235));
        painter.fillRect(rect(), gradient);
    }
};

// The panel must already have its layout, because the button is added through it; the buttons then
// stand in the order of the calls.
QPushButton *choice(const QString &caption, const char *node, QWidget *panel, int height, bool primary, bool quiet) {
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromUtf8(node));
    button->setMinimumHeight(height);
    button->setFocusPolicy(Qt::NoFocus);
    MenuStyle::button(button, primary, quiet, quiet ? 18 : 22);
    panel->layout()->addWidget(button);
    return button;
}

}  // namespace

WelcomeScreen::WelcomeScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("WelcomeScreen"));
    // Takes the parent's size once. Nothing here follows the parent afterwards, so the owner must
    // resize the screen when the parent changes.
    if (parent) setGeometry(parent->rect());
    // Creation order is stacking order among sibling widgets: picture, shade, then contents.
    // Swapping these lines would darken or hide the texts.
    new ArenaBackdrop(this);
    new Shade(this);
    auto *margin = new QWidget(this);
    margin->setObjectName(QStringLiteral("WelcomeMargin"));
    auto *row = new QHBoxLayout(margin);
    row->setContentsMargins(28, 28, 28, 28);
    row->setSpacing(28);
    // The stretch of 1 against 0 gives all spare width to the introduction, while the panel keeps
    // the width it asks for.
    row->addWidget(_build_intro(margin), 1, Qt::AlignVCenter);
    row->addWidget(_build_panel(margin), 0, Qt::AlignVCenter);
}

QWidget *WelcomeScreen::_build_intro(QWidget *parent) {
    auto *intro = new QWidget(parent);
    auto *column = new QVBoxLayout(intro);
    column->setSpacing(12);
    const QString icon_path = QStringLiteral(":/assets/brand/kovrat-app-icon.png");
    QWidget *icon = nullptr;
    // The picture is optional: without the resource an emblem is drawn instead. Scaling keeps the
    // proportions, so a 144 × 72 picture would become 72 × 36.
    if (QFile::exists(icon_path)) {
        auto *picture = new QLabel(intro);
        picture->setPixmap(QPixmap(icon_path).scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon = picture;
    } else {
        auto *drawn = new ModeIllustration(intro);
        drawn->medallion = true;
        drawn->select(QStringLiteral("quick"));
        icon = drawn;
    }
    // Name and size are set for both variants, so the column looks the same whichever was chosen.
    icon->setObjectName(QStringLiteral("WelcomeIcon"));
    icon->setFixedSize(72, 72);
    column->addWidget(icon);
    MenuStyle::label(QStringLiteral("KOVRAT"), intro, 26, MenuStyle::GOLD, true);
    MenuStyle::label(QStringLiteral("Sahaya hoş geldin"), intro, 54, MenuStyle::TEXT, true);
    MenuStyle::wrapped(QStringLiteral("Diskini sür, takımına pas ver ve golü bul."), intro, 22);
    MenuStyle::rule(intro);
    MenuStyle::wrapped(QStringLiteral("Çevrimiçi maçlara katıl, arkadaşlarınla özel oda kur veya antrenmanda "
                                      "kontrolleri dene."),
                       intro, 18, MenuStyle::MUTED);
    return intro;
}

QWidget *WelcomeScreen::_build_panel(QWidget *parent) {
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("WelcomePanel"));
    MenuStyle::plate(panel, MenuStyle::PLATE, MenuStyle::EDGE, 16);
    panel->setMinimumWidth(322);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(12);
    MenuStyle::label(QStringLiteral("Başlangıç"), panel, 28, MenuStyle::TEXT, true);
    connect(choice(QStringLiteral("Misafir olarak oyna"), "WelcomeGuest", panel, 56, true, false),
            &QPushButton::clicked, this, &WelcomeScreen::guest_requested);
    connect(choice(QStringLiteral("E-posta ile kayıt ol"), "WelcomeRegister", panel, 56, false, false),
            &QPushButton::clicked, this, &WelcomeScreen::registration_requested);
    connect(choice(QStringLiteral("Google ile giriş yap"), "WelcomeGoogle", panel, 56, false, false),
            &QPushButton::clicked, this, &WelcomeScreen::google_requested);
    MenuStyle::rule(panel);
    // The flag picks the text: false for the user agreement, true for the privacy notice.
    connect(choice(QStringLiteral("Kullanıcı Sözleşmesi"), "WelcomeTerms", panel, 44, false, true),
            &QPushButton::clicked, this, [this] { LegalNotice::show_on(this, false); });
    connect(choice(QStringLiteral("KVKK Aydınlatma Metni"), "WelcomePrivacy", panel, 44, false, true),
            &QPushButton::clicked, this, [this] { LegalNotice::show_on(this, true); });
    // Starts hidden, and a hidden widget takes no room in the column, so the panel has no gap
    // until there is a message.
    status = MenuStyle::wrapped(QString(), panel, 17, MenuStyle::WARM);
    status->setObjectName(QStringLiteral("WelcomeStatus"));
    status->hide();
    return panel;
}

// An empty text hides the line again, which is how the caller clears a message.
void WelcomeScreen::set_status(const QString &text) {
    status->setText(text);
    status->setVisible(!text.isEmpty());
}

void WelcomeScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only direct children are stretched; going deeper would blow up every label and button to
    // full size. Child windows are left out because their geometry is in screen coordinates.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) child->setGeometry(rect());
    }
}

}  // namespace kovrat
