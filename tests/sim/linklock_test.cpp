// A --link path belongs to the simulator that made it, while that one runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

namespace {

QString SimProgram() {
    return QCoreApplication::applicationDirPath() + "/veltrano-ecr-sim";
}

// Starts a simulator on `link`; its device path, or empty when it ended.
QString StartOn(QProcess &p, const QString &link) {
    p.start(SimProgram(), {"--link", link, "--quiet"});
    if (!p.waitForReadyRead(10000)) return QString();
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

}  // namespace

TEST(SimProgram, ALinkInUseIsRefusedAndAStaleOneTakenOver) {
    ASSERT_TRUE(QFileInfo::exists(SimProgram())) << "build veltrano-ecr-sim first";
    QTemporaryDir dir;
    const QString link = dir.filePath("ecr");

    QProcess first;
    const QString firstDevice = StartOn(first, link);
    ASSERT_FALSE(firstDevice.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(link + ".lock"));

    // A second simulator on the same link refuses and leaves it alone.
    QProcess second;
    second.start(SimProgram(), {"--link", link, "--quiet"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 2);
    const QString why = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(why.contains(link + " belongs to another simulator (process " +
                             QString::number(first.processId())))
        << why.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), firstDevice);

    // Killed, the first leaves link and lock behind; the next simulator takes both over.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(link + ".lock"));
    QProcess third;
    const QString thirdDevice = StartOn(third, link);
    ASSERT_FALSE(thirdDevice.isEmpty()) << third.readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), thirdDevice);

    ::kill(pid_t(third.processId()), SIGTERM);
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(link + ".lock"));
}
