#pragma once

#include "shell/page_kit.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

namespace kovrat {

class EOSVoiceService;

// The voice block of the room lobby (and, without its button row, of the in-match voice panel): the
// microphone and listen toggles, the voice status, the hearing scope and one volume slider per other
// player. It reads and sets the voice service; the toggles themselves are the controller's, so that the HUD
// icons and these buttons share one rule.
class VoiceControls : public QObject {
    Q_OBJECT
public:
    static inline const QStringList SCOPE_TITLES{QStringLiteral("Herkes"), QStringLiteral("Takım"),
                                                 QStringLiteral("Yakındaki oyuncular"), QStringLiteral("Ses kapalı")};

    // Builds the block under `parent` (a widget with a box layout). `own_actor` is left out of the sliders.
    VoiceControls(EOSVoiceService *service, const QString &own_actor, bool in_match, const PageKit &kit, QWidget *parent);

    // Rebuilds the volume list when the room's members changed since the last time.
    void render_members(const QVariantMap &view);
    // Refreshes the labels, the status line and the scope from the service.
    void update();

signals:
    void microphone_toggled();
    void speaker_toggled();
    void status_requested();

private:
    void _set_level(const QString &actor, int percent, QLabel *label, QPushButton *mute);

    QPointer<EOSVoiceService> service;
    QString own_actor;
    QPointer<QPushButton> microphone;
    QPointer<QPushButton> listen;
    QPointer<QComboBox> scope;
    QPointer<QLabel> status;
    QBoxLayout *levels = nullptr;
    QString signature;
    QHash<QString, int> last_level;  // the last level above 0 a player had, for "SESİ AÇ"
};

}  // namespace kovrat
