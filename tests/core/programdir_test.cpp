// Where the program keeps SYSTEM.CFG, staging/ and backups/.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "session/programdir.h"

TEST(ProgramDir, BesideTheProgramUnlessInstalledOrNotWritable) {
    QTemporaryDir root;
    const QString build = root.filePath("build/bin");        // a build folder
    const QString unpacked = root.filePath("veltrano-0.1");  // an unpacked folder
    const QString installed = root.filePath("usr/bin");
    for (const QString &dir : {build, unpacked, installed}) ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QDir().mkpath(root.filePath("usr/share/veltrano")));
    const QString user = root.filePath("home/.local/share/veltrano");

    struct Case {
        QString exeDir;
        bool writable;
        QString chosen;
    };
    const Case cases[] = {
        {build, true, build},
        {unpacked, true, unpacked},
        {unpacked, false, user},  // e.g. unpacked by root into /opt
        {installed, false, user},
        {installed, true, user},  // root may write /usr/bin, but it is no place for settings
    };
    for (const Case &c : cases) {
        QStringList asked;
        const QString chosen = ChooseProgramDir(c.exeDir, user, [&](const QString &d) {
            asked << d;
            return c.writable;
        });
        EXPECT_EQ(chosen, c.chosen) << c.exeDir.toStdString() << " " << c.writable;
        EXPECT_TRUE(asked.isEmpty() || asked == QStringList{c.exeDir});
    }
    EXPECT_TRUE(IsInstalledLayout(installed));
    EXPECT_FALSE(IsInstalledLayout(build));
    EXPECT_TRUE(UserDataDir().endsWith("/veltrano"));

    // With the system's answer: a folder of ours is writable, and a program
    // in an installation gets the user's folder, made when missing.
    EXPECT_EQ(ProgramDirFor(unpacked), unpacked);
    qputenv("XDG_DATA_HOME", root.filePath("xdg").toLocal8Bit());
    EXPECT_EQ(ProgramDirFor(installed), root.filePath("xdg/veltrano"));
    EXPECT_TRUE(QFileInfo(root.filePath("xdg/veltrano")).isDir());
    qunsetenv("XDG_DATA_HOME");
}
