#pragma once

#include <tarsio/platform/bundle.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarsio::test {

// A bundle folder on disk that a test fills with the files it needs.
class FixtureBundle {
public:
    FixtureBundle() { EXPECT_TRUE(dir_.isValid()); }

    QString root() const { return dir_.path(); }
    platform::Bundle bundle() const { return platform::Bundle(root()); }

    FixtureBundle& write(const QString& relativePath, const QByteArray& bytes) {
        const QString path = dir_.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return *this;
    }
    FixtureBundle& folder(const QString& relativePath) {
        QDir().mkpath(dir_.filePath(relativePath));
        return *this;
    }

private:
    QTemporaryDir dir_;
};

// Registers a fixture as the host application's bundle for the scope.
class MainBundleScope {
public:
    explicit MainBundleScope(const FixtureBundle& bundle) {
        platform::Bundle::registerMain(bundle.root());
    }
    ~MainBundleScope() { platform::Bundle::resetMain(); }
};

}  // namespace tarsio::test
