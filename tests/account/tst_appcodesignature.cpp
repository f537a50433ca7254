#include <QtTest>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include "account/AppCodeSignature.h"
#include "support/TestMain.h"

using murmela::AppCodeSignature;

class TestAppCodeSignature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverAdHoc() { QVERIFY(!AppCodeSignature::isAdHoc()); }

    void hashIsTheRunningExecutablesSha256()
    {
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        const QString expected
            = QString::fromLatin1(QCryptographicHash::hash(self.readAll(), QCryptographicHash::Sha256).toHex());
        const auto hash = AppCodeSignature::executableCDHash();
        QVERIFY(hash.has_value());
        QCOMPARE(*hash, expected);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(*hash).hasMatch());
    }

    void unreadableFileHasNoHash()
    {
        QVERIFY(!AppCodeSignature::hashOfFile(QStringLiteral("/nonexistent/murmela")).has_value());
    }

    void concurrentFirstReadersAgree()
    {
        std::vector<std::optional<QString>> seen(8);
        std::vector<std::unique_ptr<QThread>> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back(QThread::create([&seen, i] { seen[i] = AppCodeSignature::executableCDHash(); }));
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            thread->wait();
        for (const auto &value : seen)
            QCOMPARE(value, seen.front());
        QVERIFY(seen.front().has_value());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAppCodeSignature)
#include "tst_appcodesignature.moc"
