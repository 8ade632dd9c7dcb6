#include "shell/page_kit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovrat {

namespace {

constexpr const char *FRAME_STYLE =
    "QWidget#PageFrame { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #0d1b2e, stop:1 #060b14); }"
    "QFrame#PagePanel { background: rgba(12, 24, 40, 210); border: 1px solid #24405f; border-radius: 14px; }"
    "QFrame#PageCard { background: rgba(20, 38, 62, 220); border: 1px solid #2f5378; border-radius: 10px; }"
    "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
    "QPushButton { color: #e9f1ff; background: #1c3555; border: 1px solid #3a6490; border-radius: 10px;"
    "  padding: 6px 18px; }"
    "QPushButton:hover { background: #24456c; }"
    "QPushButton[primary=\"true\"] { color: #1b1405; background: #e4c77e; border-color: #f4dca0; }"
    "QLineEdit { color: #e9f1ff; background: #0f2036; border: 1px solid #3a6490; border-radius: 8px;"
    "  padding: 4px 10px; }";

constexpr const char *STATUS_COLOR = "#e4c77e";

void set_font_size(QWidget *widget, int size) {
    QFont font = widget->font();
    font.setPixelSize(size);
    font.setBold(size >= 24);
    widget->setFont(font);
}

}  // namespace

const QStringList PageKit::PRIMARY_TEXTS{
    QStringLiteral("Odayı aç"),      QStringLiteral("Maçı başlat"),   QStringLiteral("Kaydet ve dön"),
    QStringLiteral("Düzeni kaydet"), QStringLiteral("Kodla bağlan"), QStringLiteral("Yeni maç"),
    QStringLiteral("Katıl")};

PageKit::PageKit(CuePlayer cue_player) : cue_player(std::move(cue_player)) {}

PageKit::Frame PageKit::frame(const QString &title, const QString &subtitle, std::function<void()> back) const {
    Frame result;
    result.root = new QWidget;
    result.root->setObjectName(QStringLiteral("PageFrame"));
    result.root->setAttribute(Qt::WA_StyledBackground);
    result.root->setStyleSheet(QString::fromLatin1(FRAME_STYLE));
    auto *outer = new QVBoxLayout(result.root);
    outer->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    outer->setSpacing(12);

    auto *heading = new QHBoxLayout;
    outer->addLayout(heading);
    if (back) {
        button(heading, QStringLiteral("‹ Geri"), std::move(back))->setObjectName(QStringLiteral("PageBack"));
    }
    auto *titles = new QVBoxLayout;
    heading->addLayout(titles, 1);
    label(titles, QStringLiteral("KOVRAT"), 16, QColor(0xe4, 0xc7, 0x7e));
    QLabel *title_label = label(titles, title, 34, QColor(0xf2, 0xf6, 0xff));
    title_label->setObjectName(QStringLiteral("PageTitle"));
    QLabel *subtitle_label = label(outer, subtitle, 19);
    subtitle_label->setVisible(!subtitle.isEmpty());

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("PagePanel"));
    outer->addWidget(panel, 1);
    auto *panel_layout = new QVBoxLayout(panel);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    panel_layout->addWidget(scroll);
    auto *column = new QWidget;
    result.page = new QVBoxLayout(column);
    result.page->setSpacing(12);
    result.page->setAlignment(Qt::AlignTop);
    scroll->setWidget(column);

    result.status = label(outer, QString(), 19, QColor(QString::fromLatin1(STATUS_COLOR)));
    result.status->setObjectName(QStringLiteral("PageStatus"));
    result.status->setMinimumHeight(24);
    result.status->hide();
    result.footer = new QHBoxLayout;
    result.footer->setSpacing(12);
    outer->addLayout(result.footer);
    return result;
}

QLabel *PageKit::label(QBoxLayout *parent, const QString &text, int font_size, const QColor &color) {
    auto *item = new QLabel(text);
    // Page texts may carry player names: never rich text.
    item->setTextFormat(Qt::PlainText);
    item->setWordWrap(true);
    set_font_size(item, font_size);
    QPalette palette = item->palette();
    palette.setColor(QPalette::WindowText, color);
    item->setPalette(palette);
    item->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    parent->addWidget(item);
    return item;
}

QHBoxLayout *PageKit::row(QBoxLayout *parent) {
    auto *item = new QHBoxLayout;
    item->setSpacing(12);
    parent->addLayout(item);
    return item;
}

QVBoxLayout *PageKit::card(QBoxLayout *parent) {
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("PageCard"));
    parent->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    column->setSpacing(8);
    return column;
}

QPushButton *PageKit::button(QBoxLayout *parent, const QString &text, std::function<void()> callback) const {
    auto *item = new QPushButton(text);
    item->setMinimumSize(BUTTON_MIN_WIDTH, BUTTON_MIN_HEIGHT);
    item->setCursor(Qt::PointingHandCursor);
    set_font_size(item, 24);
    if (PRIMARY_TEXTS.contains(text)) {
        primary_action(item);
    }
    CuePlayer cue = cue_player;
    QObject::connect(item, &QPushButton::clicked, item, [cue, callback = std::move(callback)] {
        if (cue) {
            cue(QStringLiteral("click"));
        }
        if (callback) {
            callback();
        }
    });
    parent->addWidget(item);
    return item;
}

void PageKit::primary_action(QPushButton *button) {
    button->setProperty("primary", true);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

QLineEdit *PageKit::edit(QBoxLayout *parent, const QString &placeholder, const QString &text) {
    auto *item = new QLineEdit(text);
    item->setPlaceholderText(placeholder);
    item->setMinimumSize(EDIT_MIN_WIDTH, EDIT_MIN_HEIGHT);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    parent->addWidget(item);
    return item;
}

}  // namespace kovrat
