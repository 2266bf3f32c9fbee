#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kx::test {

// A private temporary folder that a test fails on when it cannot be made.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(dir_.isValid()) << "cannot create a temporary folder"; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace kx::test
