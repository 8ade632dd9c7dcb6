#pragma once

#include "shell/match_parts.h"

#include <QPointer>

namespace kovrat {

class GameAudio;
class RemoteMarket;
class SceneView;
class VoiceBackend;

// The program's match parts on a display: the 3D stadium in the program's 3D view (one under `host` for each
// match, gone with it: the driver's state in its context is given back with the context; the first match's is
// the one the program's window made with itself), the touch HUD with its overlay over that view, and the match
// audio on the application's mixer.
class LiveMatchParts : public MatchParts {
public:
    // Builds its stages over `market` (which must outlive it).
    LiveMatchParts(const RemoteMarket &market, VoiceBackend *backend, QWidget *host);
    ~LiveMatchParts() override;

    std::unique_ptr<MatchStage> create_stage(const MatchSetup &setup) override;
    MatchHud *create_hud(const MatchSetup &setup, MatchStage *stage, QWidget *parent) override;
    void play_cue(const QString &cue) override;
    void bind_match_audio(const MatchSimulation *sim, const MatchStage *stage, const QString &actor,
                          std::function<bool()> can_move) override;
    void stop_match_audio() override;
    void set_volumes(double effects, double crowd) override;
    void set_crowd_preview(double level) override;
    void shutdown_audio() override;

private:
    std::unique_ptr<GameAudio> audio;
    QPointer<QWidget> host;
    const RemoteMarket &_market;
};

}  // namespace kovrat
