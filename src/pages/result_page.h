#pragma once

#include "core/view/goal_clip.h"
#include "shell/page_kit.h"

#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace kovrat {

class MomentReplay;

// The page after a match ("match-result"): the outcome and score with the match's format, time and the
// player's contribution; tabs for the badge progress, the co-players and the goal moments; and a footer to
// share the result card and to go back. It is built into a page-kit frame and lives with it.
class ResultPage : public QObject {
    Q_OBJECT
public:
    static const QStringList TABS;  // "summary", "players", "highlights"

    struct Inputs {
        QVariantMap result;     // LastResult
        QVariantList history;   // the match journal's entries, for the badge progress
        std::vector<GoalClip> clips;
        QString tab = QStringLiteral("summary");
        std::function<QString(const GoalClip &)> scorer_name;
        QString ranked_line;  // a ranked result's league line (the ranked client's result text)
    };

    ResultPage(const Inputs &inputs, const PageKit &kit, const PageKit::Frame &frame);

    void select_tab(const QString &tab);
    QString tab() const { return current_tab; }
    // The outcome heading, the score line and the detail lines as shown (tests read them).
    QStringList hero_lines() const;
    QStringList summary_lines() const;
    QStringList highlight_captions() const;
    // The goal replay of the highlights tab; null without clips.
    MomentReplay *replay() const { return moment_replay; }
    // The server match's earnings, for a queue or ranked result with a server match id: the experience line
    // ("MatchExperience") shows the account's experience record only when it is this match's; the coin line
    // ("ResultCoins", quick matches only) takes the text the caller made from the wallet's rewards. Both are
    // null where the result has none.
    void set_experience(const QVariantMap &experience);
    QLabel *experience_line() const { return experience; }
    // The co-players of a server match ("ResultFriends"), from the result's roster without the own actor and
    // spectators, each with a friend button whose state the social view gives; `available` false (no social
    // service) turns the buttons off.
    void render_friends(const QVariantMap &social, const QString &own_actor, bool available);
    QStringList friend_rows() const { return friend_texts; }
    QLabel *coin_line() const { return coins; }
    // The league line of a ranked result ("ResultRankedLine"), rewritten as the ranked client learns the new
    // standing; null for any other result.
    void set_ranked_line(const QString &text);
    QLabel *ranked_line() const { return ranked; }

signals:
    void tab_selected(const QString &tab);
    // The coin section's "YENİLE": the wallet is to be asked again.
    void coins_refresh_requested();
    // A friend button: "request" or "accept" for an account.
    void friend_action(const QString &kind, const QString &account);
    // A co-player's name: their player card.
    void player_requested(const QString &actor);
    void share_requested();
    void close_requested();

private:
    void _hero(QBoxLayout *page);
    void _summary(QBoxLayout *column);
    void _players(QBoxLayout *column);
    void _highlights(QBoxLayout *column);

    Inputs inputs;
    const PageKit &kit;
    QString current_tab;
    QHash<QString, QWidget *> sections;
    QHash<QString, QPushButton *> tab_buttons;
    QWidget *details = nullptr;
    QLabel *experience = nullptr;
    QLabel *coins = nullptr;
    QLabel *ranked = nullptr;
    int ranked_index = -1;
    QBoxLayout *friends = nullptr;
    QStringList friend_texts;
    QStringList hero;
    QStringList summary;
    QStringList captions;
    MomentReplay *moment_replay = nullptr;
};

}  // namespace kovrat
