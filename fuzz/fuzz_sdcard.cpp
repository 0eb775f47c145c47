// The SD-card readers: the first input byte picks the file (PLU, departments,
// recycling, fast keys, parameters), the rest is its content. Whatever it
// holds, a reader that succeeds fills only its table's rows, and reading the
// same file again gives the same table.
#include <QFile>

#include "fastkeys/sdfastkeys.h"
#include "fuzzsupport.h"
#include "items/sdimport.h"
#include "session/programstate.h"
#include "settings/sdsystemset.h"

namespace {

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
            // Whatever is not stored leaves SYSTEM.CFG as it was; what is
            // stored once stays the same when the card is read again.
            const QByteArray before = fuzz::Contents(s.SettingsPath());
            const TSystemSetResult r =
                ImportSDSystemSet(path, s.Model.HeaderWidth, s.SettingsPath());
            const QByteArray after = fuzz::Contents(s.SettingsPath());
            if (r.What != TSystemSetImport::Stored) {
                FUZZ_CHECK(after == before);
                break;
            }
            FUZZ_CHECK(ImportSDSystemSet(path, s.Model.HeaderWidth, s.SettingsPath()).What ==
                       TSystemSetImport::Stored);
            FUZZ_CHECK(fuzz::Contents(s.SettingsPath()) == after);
            break;
        }
    }
    return 0;
}
