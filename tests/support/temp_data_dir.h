#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovrat::testing {

// A fresh user data folder per test: KOVRAT_DATA_DIR points at a temporary folder for the test's life, and at
// what it pointed at before once the test ends.
class TempDataDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString &name = QString()) const;
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir dir;

private:
    QByteArray previous;
    bool had_previous = false;
};

}  // namespace kovrat::testing
