#pragma once

#include "shell/page_kit.h"

#include <QObject>

class QLabel;
class QPushButton;

namespace kovrat {

class ReleaseCheck;

// The updates page ("updates"): the installed version and content pack, the release check's state, a button
// to check again and one that opens the download when a newer version is offered, and the way back. It is
// built into a page-kit frame and lives with it.
class UpdatesPage : public QObject {
    Q_OBJECT
public:
    // `version` is the installed build's, `content` the content pack's line ("r12 · güncel").
    UpdatesPage(const PageKit &kit, const PageKit::Frame &frame, const QString &version, const QString &content);

    // Follows the release check: its status text, the check button while it runs, the download while an
    // update is available or required.
    void show_release(const ReleaseCheck &check);

    QString note() const;
    bool download_offered() const;
    bool check_enabled() const;

signals:
    void check_requested();
    void download_requested();
    void back_requested();

private:
    QLabel *note_label = nullptr;
    QPushButton *retry = nullptr;
    QPushButton *download = nullptr;
    bool offered = false;
};

}  // namespace kovrat
