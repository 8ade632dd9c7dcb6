#include "online/net/i_game_authority.h"

namespace kovrat {

IGameAuthority::IGameAuthority(QObject *parent) : QObject(parent) { render_buffer.continue_motion = true; }

bool IGameAuthority::submit_input(const QString &, const InputCommand &) { return false; }

bool IGameAuthority::is_host() const { return false; }

bool IGameAuthority::recovering() const { return timed_out; }

bool IGameAuthority::retry_connection() { return false; }

}  // namespace kovrat
