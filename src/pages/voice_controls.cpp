/*
 * Shows the voice chat's buttons, its status line and a volume row for the other human players.
 * Microphone, speaker and status clicks leave as signals, while the chosen scope and the player
 * levels go straight to the service. update() copies the service's state into the fixed controls,
 * and render_members rebuilds the player rows from a room view. Without a service the controls
 * show a prompt to join a room.
 */
#include "pages/voice_controls.h"

#include "online/voice/eos_voice_service.h"
#include "online/voice/voice_policy.h"
#include "pages/page_parts.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QSlider>
#include <QVBoxLayout>

namespace kovrat {

VoiceControls::VoiceControls(EOSVoiceService *voice, const QString &own, bool in_match, const PageKit &kit, QWidget *parent)
    : QObject(parent), service(voice), own_actor(own) {
    // The parent must already have a box layout, since everything below is added to it.
    auto *box = qobject_cast<QBoxLayout *>(parent->layout());
    auto *row_holder = new QWidget;
    row_holder->setObjectName(QStringLiteral("VoiceButtons"));
    auto *row = new QHBoxLayout(row_holder);
    row->setContentsMargins(0, 0, 0, 0);
    box->addWidget(row_holder);
    microphone = kit.button(row, QStringLiteral("Mikrofon aç"), [this] { emit microphone_toggled(); });
    microphone->setObjectName(QStringLiteral("VoiceMicrophone"));
    listen = kit.button(row, QStringLiteral("Sesi kapat"), [this] { emit speaker_toggled(); });
    listen->setObjectName(QStringLiteral("VoiceListen"));
    kit.button(row, QStringLiteral("Ses durumu"), [this] { emit status_requested(); })->setObjectName(QStringLiteral("VoiceStatusButton"));
    scope = new QComboBox;
    scope->setObjectName(QStringLiteral("VoiceScope"));
    scope->setMinimumHeight(48);
    // Titles are matched to scopes by position, so both lists need the same order. The scope
    // itself travels as item data, apart from the text shown.
    for (int i = 0; i < VoicePolicy::SCOPES.size(); ++i) scope->addItem(SCOPE_TITLES.value(i), VoicePolicy::SCOPES[i]);
    row->addWidget(scope);
    // `activated` fires for the user's choice alone, so the setCurrentIndex call in update() does
    // not write the scope back to the service.
    connect(scope, &QComboBox::activated, this, [this](int index) {
        if (service) service->set_scope(scope->itemData(index).toString());
    });
    // In a match the HUD's icons stand in for the row.
    row_holder->setVisible(!in_match);
    status = PageKit::label(box, QString(), 18, PageParts::GOLD);
    status->setObjectName(QStringLiteral("VoiceStatus"));
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("IndividualVoiceLevels"));
    levels = new QVBoxLayout(column);
    levels->setContentsMargins(0, 0, 0, 0);
    box->addWidget(column);
    update();
}

void VoiceControls::render_members(const QVariantMap &view) {
    if (!levels || !service) return;
    const QVariantMap members = view.value(QStringLiteral("members")).toMap();
    // The map is sorted by key, so equal members give equal text. An unchanged view returns early
    // and leaves the sliders in place, even one being dragged.
    const QString next = QString::fromUtf8(QJsonDocument::fromVariant(members).toJson(QJsonDocument::Compact));
    if (next == signature) return;
    signature = next;
    PageParts::clear(levels);
    PageKit::label(levels, QStringLiteral("OYUNCU SES SEVİYELERİ"), 18, PageParts::MUTED);
    const QVariantList arrival = view.value(QStringLiteral("arrival")).toList();
    QStringList order;
    // Members who have an arrival entry come first, in that order, and the rest follow by key.
    // Arrivals c, x, a with members a, b, c give c, a, b.
    for (const QVariant &id : arrival) {
        if (members.contains(id.toString())) order.append(id.toString());
    }
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (!order.contains(it.key())) order.append(it.key());
    }
    for (const QString &actor : order) {
        const QVariantMap member = members.value(actor).toMap();
        // The player's own row and bots are left out.
        if (actor == own_actor || member.value(QStringLiteral("bot")).toBool()) continue;
        QVBoxLayout *card = PageKit::card(levels);
        QHBoxLayout *head = PageKit::row(card);
        QString name = member.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) name = QStringLiteral("Oyuncu");
        PageKit::label(head, name, 18)->setObjectName(QStringLiteral("PlayerVoiceName"));
        auto *mute = new QPushButton;
        mute->setObjectName(QStringLiteral("PlayerVoiceMute"));
        head->addWidget(mute);
        QHBoxLayout *line = PageKit::row(card);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("PlayerVoiceLevel"));
        slider->setRange(0, 100);
        slider->setSingleStep(5);
        slider->setPageStep(5);
        line->addWidget(slider, 1);
        QLabel *percent = PageKit::label(line, QString(), 17);
        percent->setObjectName(QStringLiteral("PlayerVoicePercent"));
        // Rounds to the nearest step of 5: a level of 0.63 gives 12.6 steps, so 13, shown as 65.
        const int level = int(std::lround(service->participant_level(actor) * 100.0 / 5.0) * 5);
        // Set before the signal is connected, so drawing a row does not send the rounded level
        // back to the service.
        slider->setValue(level);
        if (level > 0) last_level.insert(actor, level);
        percent->setText(QStringLiteral("%1%").arg(level));
        mute->setText(level > 0 ? QStringLiteral("SUSTUR") : QStringLiteral("SESİ AÇ"));
        // A drag can stop between steps; integer division takes the step below, so 63 is sent and
        // shown as 60.
        connect(slider, &QSlider::valueChanged, this, [this, actor, percent, mute](int value) {
            _set_level(actor, (value / 5) * 5, percent, mute);
        });
        // The button just moves the slider, and the slider's signal then updates the service and
        // both texts. Unmuting returns to the last audible level, or to 100 when none is known.
        connect(mute, &QPushButton::clicked, this, [this, actor, slider] {
            if (slider->value() == 0) {
                slider->setValue(std::max(5, last_level.value(actor, 100)));
            } else {
                slider->setValue(0);
            }
        });
    }
}

// The service takes a fraction, so 65 is sent as 0.65. Zero is not remembered, which keeps the
// earlier level ready for unmuting.
void VoiceControls::_set_level(const QString &actor, int value, QLabel *label, QPushButton *mute) {
    if (!service) return;
    service->set_participant_level(actor, value / 100.0);
    if (value > 0) last_level.insert(actor, value);
    label->setText(QStringLiteral("%1%").arg(value));
    mute->setText(value > 0 ? QStringLiteral("SUSTUR") : QStringLiteral("SESİ AÇ"));
}

void VoiceControls::update() {
    if (!service) {
        if (status) status->setText(QStringLiteral("Ses: odaya katılın"));
        if (microphone) microphone->setEnabled(false);
        if (listen) listen->setEnabled(false);
        return;
    }
    if (status) status->setText(service->status);
    // A scope that isn't in the list gives -1, which is raised to 0 and selects the first entry.
    if (scope) scope->setCurrentIndex(std::max<qsizetype>(0, VoicePolicy::SCOPES.indexOf(service->scope)));
    if (microphone) {
        microphone->setText(service->microphone_requested ? QStringLiteral("Mikrofon kapat") : QStringLiteral("Mikrofon aç"));
        // The microphone needs both a joined room and a scope other than "off".
        microphone->setEnabled(!service->room.isEmpty() && service->scope != u"off");
    }
    if (listen) listen->setText(service->deafened ? QStringLiteral("Sesi aç") : QStringLiteral("Sesi kapat"));
}

}  // namespace kovrat
