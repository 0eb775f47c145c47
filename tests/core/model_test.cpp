/*
 * Tests for how TProgramState loads its start and comm settings from a temporary program folder
 * and applies the selected model, and for the model table's lookups by number, by type code and
 * for menu availability. Each test builds its own TTempProgramDir, writes settings into it, then
 * calls LoadStartSettings or LoadCommSettings before ApplyModel. ApplyModel turns the loaded model
 * number into the title and limits held in Model.
 */
#include <gtest/gtest.h>

#include "settings/inifile.h"
#include "tempprogramdir.h"

// With no file, both loads keep built-in defaults; ApplyModel then copies model 0's limits into
// Model and records it as applied.
TEST(ProgramStart, NoSettingsFileGivesPortOneBaudZeroModelZero) {
    TTempProgramDir dir;
    TProgramState &s = dir.State;
    s.LoadStartSettings();
    s.LoadCommSettings();
    EXPECT_EQ(s.PortNo, 1);
    EXPECT_EQ(s.BaudIndex, 0);
    EXPECT_EQ(s.Model.ModelNo, 0);
    EXPECT_EQ(s.CompanyName, QString());
    EXPECT_EQ(s.UpdatePage, 16);
    EXPECT_EQ(s.ApplyModel(), "Veltrano Kalmiron Plus");
    EXPECT_EQ(s.Model.PLUCount, 5000);
    EXPECT_EQ(s.Model.AppliedModelNo, 0);
}

TEST(ProgramStart, ServiceSelectsTheModelAndItsLimits) {
    struct Case {
        int service;
        QString title;
        int plu, name, header;
    } cases[] = {
        {1, "Veltrano KALMIRON E", 7000, 40, 48},
        {2, "Veltrano Tessik Plus", 5000, 24, 24},
        {4, "Veltrano VODEN T", 1000, 40, 48},
        // A value outside 0..4 falls back to model 0 rather than an empty window.
        {9, "Veltrano Kalmiron Plus", 5000, 24, 24},
        {-1, "Veltrano Kalmiron Plus", 5000, 24, 24},
    };
    // A fresh folder for each case keeps one case's Service value from leaking into the next.
    for (const Case &c : cases) {
        TTempProgramDir dir;
        // Service in [Other] picks the model, and CompanyName in [Version] is loaded by the same
        // LoadStartSettings call.
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\n[Version]\r\nCompanyName=Acme\r\n")
                              .arg(c.service)
                              .toLatin1());
        dir.State.LoadStartSettings();
        EXPECT_EQ(dir.State.ApplyModel(), c.title) << c.service;
        EXPECT_EQ(dir.State.Model.PLUCount, c.plu) << c.service;
        EXPECT_EQ(dir.State.Model.NameWidth, c.name) << c.service;
        EXPECT_EQ(dir.State.Model.HeaderWidth, c.header) << c.service;
        EXPECT_EQ(dir.State.Model.DeptCount, 8);
        EXPECT_EQ(dir.State.CompanyName, "Acme");
    }
}

// 7 is out of range, so the model 3 selected before stays current, along with its 7000 PLU limit.
TEST(Models, SelectModelOutOfRangeKeepsTheCurrentRecord) {
    TModelState m;
    m.SelectModel(3);
    m.SelectModel(7);
    EXPECT_EQ(m.CurrentModel.Index, 3);
    EXPECT_EQ(m.CurrentModel.PLUCount, 7000);
    // A renamed model shows its new name in the title at the next application.
    QStringList names = ModelDisplayNames();
    names[3] = "Nowy";
    m.ApplyModel(names);
    EXPECT_EQ(m.CurrentModel.Title, "Veltrano Nowy");
    names[3] = QString(60, 'x');
    m.ApplyModel(names);
    EXPECT_EQ(m.CurrentModel.Title.size(), 50);
}

TEST(Models, TypeCodesAndMenus) {
    // Code 10 gives model 0 and code 13 gives model 3; codes 9 and 14 give -1.
    EXPECT_EQ(ModelOfTypeCode(10), 0);
    EXPECT_EQ(ModelOfTypeCode(13), 3);
    EXPECT_EQ(ModelOfTypeCode(14), -1);
    EXPECT_EQ(ModelOfTypeCode(9), -1);
    // Logos, SD, Recycling group, Tariff group by model number.
    const bool expected[5][4] = {{false, false, true, false},
                                 {true, true, true, false},
                                 {false, false, true, false},
                                 {true, true, true, false},
                                 {true, false, false, true}};
    for (int n = 0; n < 5; ++n) {
        const TModelMenus m = ModelMenus(n);
        EXPECT_EQ(m.Logos, expected[n][0]) << n;
        EXPECT_EQ(m.LoadSDData, expected[n][1]) << n;
        EXPECT_EQ(m.Recycling, expected[n][2]) << n;
        EXPECT_EQ(m.Tariff, expected[n][3]) << n;
    }
}

// A new row is the model of its number: its own index, a display name, and a
// type code that no other model reports.
TEST(Models, EveryRowIsTheModelOfItsNumber) {
    // The table, the display names and ModelCount must agree in size before rows are indexed by
    // model number.
    ASSERT_EQ(int(ModelTable().size()), ModelCount);
    ASSERT_EQ(ModelDisplayNames().size(), ModelCount);
    for (int n = 0; n < ModelCount; ++n) {
        const TModelRecord &m = ModelTable()[size_t(n)];
        EXPECT_EQ(m.Index, n);
        EXPECT_EQ(&ModelRow(n), &m);
        EXPECT_FALSE(ModelDisplayNames()[n].isEmpty()) << n;
        // Only rows with a non-negative type code are checked for the reverse lookup.
        if (m.TypeCode >= 0) {
            EXPECT_EQ(ModelOfTypeCode(m.TypeCode), n);
        }
    }
    // The program state's texts start with the table's names.
    EXPECT_EQ(TProgramState().Texts.ModelNames, ModelDisplayNames());
}

TEST(ProgramStart, SettingsElsewhereThanTheProgramFolderAreNotFound) {
    TTempProgramDir program, elsewhere;
    elsewhere.WriteSettings("[Comm]\r\nPort=5\r\n");
    const QString cwd = QDir::currentPath();
    // Making the other folder current shows that LoadCommSettings looks in ProgramDir and not the
    // current folder; the old folder is restored right after the load so later tests run where
    // they started.
    QDir::setCurrent(elsewhere.State.ProgramDir);
    program.State.LoadCommSettings();
    QDir::setCurrent(cwd);
    EXPECT_EQ(program.State.PortNo, 1);
}
