// The SD-card readers: the first input byte picks the file (PLU, departments,
// recycling, fast keys, parameters), the rest is its content. Whatever it
// holds, a reader that succeeds fills only its table's rows, and reading the
// same file again gives the same table; a parameter file goes through the
// whole import, which stores it whole or not at all.
#include <QDir>
#include <QFile>

#include "fastkeys/sdfastkeys.h"
#include "fuzzsupport.h"
#include "items/sdimport.h"
#include "session/programstate.h"
#include "session/sdcard.h"
#include "text/operator.h"

namespace {

// Says yes to the question before settings change.
class TAnswersYes : public TSilentOperator {
  public:
    TAnswer Question(const QString &, bool) override { return TAnswer::Yes; }
};

TProgramState &State() {
    static TProgramState state;
    return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const int kind = in.U8() % 5;
    const QString path = fuzz::WorkDir() + "card.hex";
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(in.Rest());
    }
    TProgramState &s = State();
    if (s.ProgramDir.isEmpty()) {
        s.ProgramDir = fuzz::WorkDir();
        s.Model.SelectModel(1);
        s.ApplyModel();
        // A file shorter than the register's table reads as zero records up
        // to its end, so with all 5000 PLUs every input would fill the whole
        // table (twice, under the sanitizers). Each record goes through the
        // same code, so a smaller register tries far more files per second.
        s.Model.PLUCount = 200;
    }
    QString error;
    switch (kind) {
        case 0: {
            s.Tables.PLU.ResetGrid();
            if (!ImportSDPLU(s.Tables.PLU, s.Model, path, &error)) break;
            const TItemTable first = s.Tables.PLU;
            FUZZ_CHECK(ImportSDPLU(s.Tables.PLU, s.Model, path, &error));
            for (int r = 1; r <= first.LastRow(); ++r)
                FUZZ_CHECK(first.RowCells(r) == s.Tables.PLU.RowCells(r));
            break;
        }
        case 1: {
            s.Tables.Dept.ResetGrid();
            if (!ImportSDDepartments(s.Tables.Dept, path, &error)) break;
            const TItemTable first = s.Tables.Dept;
            FUZZ_CHECK(ImportSDDepartments(s.Tables.Dept, path, &error));
            for (int r = 1; r <= first.LastRow(); ++r)
                FUZZ_CHECK(first.RowCells(r) == s.Tables.Dept.RowCells(r));
            break;
        }
        case 2:
            ImportSDRecycling(s.Tables.Recy, path, &error);
            break;
        case 3: {
            std::array<TSignEJ, FastKeyCount> keys{};
            if (!ImportSDFastKeys(keys, path, &error)) break;
            std::array<TSignEJ, FastKeyCount> again{};
            FUZZ_CHECK(ImportSDFastKeys(again, path, &error));
            FUZZ_CHECK(keys == again);
            break;
        }
        default: {
            // The parameters go through the whole import: a card that is not
            // taken leaves SYSTEM.CFG as it was; one that is taken once is
            // taken again and leaves the same file.
            const QString folder = fuzz::WorkDir() + "card";
            QDir().mkpath(folder);
            QFile::remove(folder + "/SYSTEMSET.hex");
            if (!QFile::rename(path, folder + "/SYSTEMSET.hex")) break;
            TAnswersYes op;
            const QByteArray before = fuzz::Contents(s.SettingsPath());
            const bool taken = LoadSDData(s, folder, op);
            const QByteArray after = fuzz::Contents(s.SettingsPath());
            if (!taken) {
                FUZZ_CHECK(after == before);
                break;
            }
            FUZZ_CHECK(LoadSDData(s, folder, op));
            FUZZ_CHECK(fuzz::Contents(s.SettingsPath()) == after);
            break;
        }
    }
    return 0;
}
