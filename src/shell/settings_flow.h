#pragma once

#include <QString>
#include <QVariantMap>

namespace kovrat {

class ConfigDocument;
class MainController;
class TouchLayout;

// The settings as the player edits them: the record the settings screen shows, storing it and applying it to
// what runs, the settings page (inside a match too, which an offline match waits out paused), the touch-layout
// page and the updates page. It owns the page's unsaved edits while a sub-page is open and whether the
// settings were opened from a match; everything else it reads and drives belongs to the controller, whose
// settings operations hand over to it.
class SettingsFlow {
public:
    explicit SettingsFlow(MainController &host) : host(host) {}

    // The record the settings screen edits, from the preferences in force.
    QVariantMap values() const;
    // Stores `values` (the connection always the built-in server's, or the one in use inside a match), reads
    // the file back and applies it; false with the status text when the file could not be written.
    bool apply(const QVariantMap &values);

    void settings_page();
    void touch_settings_page();
    // The updates page; its back leads to the settings page when `from_settings`, else home.
    void updates_page(bool from_settings = false);
    void leave_updates();
    void refresh_updates();
    void open_update_download();

    // Settings opened from a running match, and the return into it.
    void open_in_match();
    void resume_match();
    // The settings page's back: home, or the match it was opened from.
    void finish();

    bool in_match() const { return match_open; }
    // The match is gone: nothing returns into it.
    void match_stopped() { match_open = false; }
    // The settings page's edits kept while a sub-page is open; dropped when home shows.
    const QVariantMap &draft() const { return draft_values; }
    void clear_draft() { draft_values.clear(); }

private:
    void _read_back(const ConfigDocument &cfg);
    void _apply_running();
    bool _save_touch_layout(const TouchLayout &layout);

    MainController &host;
    QVariantMap draft_values;
    bool match_open = false;
    bool updates_from_settings = false;
};

}  // namespace kovrat
