/*
 * Test doubles for the seams of core/seams.h. The dialogs, launcher, clock and beeper record what
 * the code under test asks for and answer from fields that the test sets beforehand. A test can
 * then check the boxes shown, the URLs opened, the programs started and the beep count without any
 * real window or process.
 */
#pragma once

#include "core/seams.h"

#include <QDateTime>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace mevotest {

// Records every box it is asked to show and answers from queues (Yes / typed text);
// an empty queue answers No / cancelled.
class RecordingDialogs : public mevo::Dialogs {
public:
    struct Shown {
        QString kind; // "error", "question", "information", "input"
        QString title;
        QString text;
    };

    void error(QWidget*, const QString& text, const QString& title = {}) override {
        shown.append({QStringLiteral("error"), title, text});
    }
    bool question(QWidget*, const QString& text, const QString& title = {}) override {
        shown.append({QStringLiteral("question"), title, text});
        // An empty queue answers false, so a test that queues nothing sees every question
        // declined.
        return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
    }
    void information(QWidget*, const QString& text, const QString& title = {}) override {
        shown.append({QStringLiteral("information"), title, text});
    }
    std::optional<QString> inputBox(QWidget*, const QString& prompt, const QString& title,
                                    const QString& = {}) override {
        // The prompt is recorded in the text field, and the default value passed in is ignored.
        shown.append({QStringLiteral("input"), title, prompt});
        if (inputAnswers.isEmpty())
            return std::nullopt;
        // Because a queued nullopt answers as cancel, a test can cancel one box and type into a
        // later one.
        return inputAnswers.dequeue();
    }

    QList<Shown> shown;
    QQueue<bool> questionAnswers;
    QQueue<std::optional<QString>> inputAnswers;
};

class RecordingLauncher : public mevo::Launcher {
public:
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return result;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        started.append({program, arguments});
        return result;
    }
    struct Started {
        QString program;
        QStringList arguments;
    };
    QList<QUrl> opened;
    QList<Started> started;
    // One flag answers both openUrl and startProgram; setting it to false makes every launch fail.
    bool result = true;
};

class FixedClock : public mevo::Clock {
public:
    // The default moment is fixed, so tests that print or compare times see the same value on
    // every run; set() moves it.
    explicit FixedClock(QDateTime at = QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59)))
        : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(const QDateTime& at) { at_ = at; }

private:
    QDateTime at_;
};

class CountingBeeper : public mevo::Beeper {
public:
    // Only counts, so tests compare the count after each step that should or should not beep.
    void beep() override { ++count; }
    int count = 0;
};

} // namespace mevotest
