#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace kovrat::server {

// One open vote of a running match's team on letting a bot play the disc of a member who dropped.
struct ReplacementVote {
    QString id;              // 32 hexadecimal digits, echoed in the answers
    QString target;          // the dropped member's disc
    int team = 0;
    QStringList voters;      // connected teammates when it opened
    QHash<QString, bool> answers;
    qint64 closes_at_ms = 0;
    int yes() const { return int(std::count(answers.cbegin(), answers.cend(), true)); }
    int no() const { return int(answers.size()) - yes(); }
};

}  // namespace kovrat::server
