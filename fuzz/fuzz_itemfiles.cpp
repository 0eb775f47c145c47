// The item file reader: the input is a .PLU file, a .DEP file and a .RCY file
// (split at the bytes 0x1E), read into small tables as File > Open reads
// them. What was read, saved again and read back must give the same tables,
// and the name index must find what a plain scan of the rows finds.
#include <QFile>

#include "fuzzsupport.h"
#include "items/itemfiles.h"
#include "session/programstate.h"

namespace {

void Put(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// The first row other than `except` with the same name key, by a plain scan.
int ScanName(const TItemTable &t, int except) {
    const QString key = t.RowKey(except);
    if (key.isEmpty()) return 0;
    for (int r = 1; r <= t.LastRow(); ++r)
        if (r != except && t.RowKey(r) == key) return r;
    return 0;
}

void CheckIndex(const TItemTable &t) {
    for (int r = 1; r <= t.LastRow(); ++r) {
        FUZZ_CHECK(t.RowKey(r) == NameKey(t.Name(r)));
        FUZZ_CHECK(t.FindName(t.RowKey(r), r) == ScanName(t, r));
    }
}

void SameRows(const TItemTable &a, const TItemTable &b) {
    FUZZ_CHECK(a.LastNamedRow() == b.LastNamedRow());
    for (int r = 1; r <= a.LastNamedRow(); ++r) FUZZ_CHECK(a.RowCells(r) == b.RowCells(r));
}

TProgramState &State(int which) {
    static TProgramState states[2];
    return states[which];
}

void Prepare(TProgramState &s, int pluRows) {
    TModelState m;
    m.PLUCount = pluRows;
    s.Tables.ApplyModel(m);
    s.Tables.NewDocument();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::EnsureApplication();
    fuzz::TInput in(data, size);
    const uint8_t config = in.U8();
    const QList<QByteArray> parts = in.Rest().split('\x1E');
    const QString dir = fuzz::WorkDir();
    // The department file in lower case letters on request (a set made on Windows).
    const QString dep = (config & 0x80) ? "set.dep" : "set.DEP";
    for (const char *name :
         {"set.PLU", "set.DEP", "set.dep", "set.RCY", "again.PLU", "again.DEP", "again.RCY"})
        QFile::remove(dir + name);
    Put(dir + "set.PLU", parts.value(0));
    if (parts.size() > 1) Put(dir + dep, parts.value(1));
    if (parts.size() > 2) Put(dir + "set.RCY", parts.value(2));

    const int pluRows = 1 + (config & 0x3F);
    TProgramState &a = State(0);
    Prepare(a, pluRows);
    fuzz::TQuietOperator op;
    ReadItemFiles(a.Tables, dir + "set.PLU", op);
    CheckIndex(a.Tables.PLU);
    CheckIndex(a.Tables.Dept);

    FUZZ_CHECK(WriteItemFiles(a.Tables, dir + "again.PLU", op));
    TProgramState &b = State(1);
    Prepare(b, pluRows);
    ReadItemFiles(b.Tables, dir + "again.PLU", op);
    SameRows(a.Tables.PLU, b.Tables.PLU);
    SameRows(a.Tables.Dept, b.Tables.Dept);
    FUZZ_CHECK(a.Tables.Recy == b.Tables.Recy);
    return 0;
}
