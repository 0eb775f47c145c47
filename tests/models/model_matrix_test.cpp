// Every model of the model table against a simulated register of the same
// model: a Test, a download of every item the model has, the read-back that
// verifies it, and an upload of every item the model lets the operator read,
// into a second program. The register must hold what was sent, in its own
// layout, and the upload must bring the same back.
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <memory>

#include "fastkeys/fastkeys.h"
#include "items/itemtables.h"
#include "items/records.h"
#include "logo/logo.h"
#include "model/model.h"
#include "session/itemtransfers.h"
#include "session/logotransfer.h"
#include "session/registercopy.h"
#include "sessionfixture.h"
#include "settings/inifile.h"
#include "settings/registertables.h"
#include "sim/simfixture.h"
#include "sim/simlogo.h"
#include "sim/simparams.h"
#include "sim/simtables.h"
#include "text/byteview.h"

namespace {

// PLU rows 1..5 carry items; row 6 is empty and clears the register's PLU 6.
constexpr int kFirst = 1, kLast = 6, kNamed = 5;

// What a download to the model carries: what its download dialog offers,
// the service texts, and the tables and logos of the models that have them.
TDownloadItems DownloadItemsOf(const TModelRecord &m) {
    TDownloadItems items{TDownloadItem::PLU,        TDownloadItem::Department,
                         TDownloadItem::Parameter,  TDownloadItem::Vat,
                         TDownloadItem::Message,    TDownloadItem::FastSaleButton,
                         TDownloadItem::ServiceInfo};
    if (m.HasRecycling) items.insert(TDownloadItem::Recycling);
    if (m.Menus.Tariff) {
        items.insert(TDownloadItem::Tariff);
        items.insert(TDownloadItem::Cars);
    }
    if (m.Menus.Logos) items.insert(TDownloadItem::Logo);
    return items;
}

// What its upload dialog lets the operator tick.
TUploadItems UploadItemsOf(const TModelRecord &m) {
    TUploadItems items{TUploadItem::PLU, TUploadItem::Department, TUploadItem::Parameter};
    if (m.UploadsRecycling) {
        items.insert(TUploadItem::Recycling);
        items.insert(TUploadItem::FastSaleButton);
    }
    return items;
}

// A program: its folder and state, an operator and the sessions over the
// simulator's line.
struct TProgram : TProgramRig {
    // Starts as the program does, on the model SYSTEM.CFG names.
    void Start(TSimFixture &sim, int service, const QByteArray &settings = {}) {
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\n").arg(service).toLatin1() + settings);
        state.LoadStartSettings();
        state.LoadCommSettings();
        state.ApplyModel();
        MakeSessions(sim);
    }
    QString Setting(const QString &section, const QString &key) const {
        return TIniFile(state.SettingsPath()).ReadString(section, key, "<absent>");
    }
};

// The one place that drives the sessions, with today's API: the items and the
// PLU range travel in the program state. A verification is the read-back
// after a download of `download`.
enum class TStep { Test, Download, Verify, Upload };
struct TOutcome {
    bool Ok = false;
    TVerifyResult Verify;
};
TOutcome RunSession(TProgram &p, TSimFixture &sim, TStep step, TDownloadItems download = {},
                    TUploadItems upload = {}) {
    TProgramState &s = p.state;
    TOutcome o;
    switch (step) {
        case TStep::Test:
            o.Ok = p.sessions->Test().Ok();
            break;
        case TStep::Download:
            o.Ok = p.sessions->Download({download, {kFirst, kLast}, {}}).Ok();
            break;
        case TStep::Verify:
            o.Verify = VerifyDownload(s, sim.Link, p.op, download, kFirst, kLast);
            o.Ok = o.Verify.ReadOk;
            break;
        case TStep::Upload:
            o.Ok = p.sessions->Upload({upload, {kFirst, kLast}}).Ok();
            break;
    }
    return o;
}

// A text of exactly `width` characters.
QString FullWidth(const QString &start, int width) {
    return start.leftJustified(width, QChar('0' + width % 10), true);
}

QByteArray PLURecordOf(const TProgramState &s, int row) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    QByteArray r(l.PLURecordSize(), '\0');
    BuildPLURecord(s.Tables.PLU, row, l, 2, TByteView(r));
    return r;
}

QByteArray DeptRecordOf(const TProgramState &s, int row) {
    const TRecordLayout l(s.Model.ModelNo, s.Model.NameWidth);
    QByteArray r(l.DeptRecordSize(), '\0');
    BuildDeptRecord(s.Tables.Dept, row, l, 2, TByteView(r));
    return r;
}

// The fast sale buttons as the model's layout sends them.
QByteArray FastKeyImageOf(const TProgramState &s, const TModelRecord &m) {
    return m.FastKeys == TFastKeyLayout::Nine ? NineByteImage(s.FastKeys.FastKeys)
                                              : JournalImage(s.FastKeys.FastKeysEJ);
}

QByteArray RegisterFastKeys(const TSimRegister &r, const TModelRecord &m) {
    return m.FastKeys == TFastKeyLayout::Nine ? r.Block(98, 0) : r.Block(98, 0) + r.Block(98, 1);
}

// The settings both programs must agree on after the parameter round trip.
const std::pair<const char *, const char *> kParameterKeys[] = {
    {"HeaderDefault", "HeaderTxt1"}, {"Default", "ECR No."},         {"Default", "ClerkName1"},
    {"Default", "ClerkPWD1"},        {"Default", "Keeper Firmname"}, {"TaxDefault", "VAT1"},
};

class ModelMatrix : public ::testing::TestWithParam<int> {
  protected:
    const TModelRecord &M = ModelRow(GetParam());
    TSimFixture sim;

    void SetUp() override {
        QLocale::setDefault(QLocale::c());  // rates as "05.00"
        sim.Register().SetModel(M.Index);
        ASSERT_TRUE(sim.Start()) << sim.Error.toStdString();
    }
};

}  // namespace

TEST_P(ModelMatrix, TestDownloadVerifyAndUploadRoundTrip) {
    ASSERT_EQ(sim.Register().Model(), M.Index);
    const int d = uint8_t(sim.Register().Status()[simstatus::PriceDecimals]);
    ASSERT_EQ(d, 2);
    const int W = M.NameWidth, L = M.HeaderWidth;
    const QString header = FullWidth("MATRIX HEADER ", L);

    // ---- Test: a model with a type code is learnt from the register; one
    // without keeps the model the settings name.
    TProgram pc;
    const int start = M.TypeCode >= 0 ? (M.Index + 1) % ModelCount : M.Index;
    pc.Start(sim, start,
             "[Default]\r\nECR No.=3\r\nClerkName1=ANNA\r\nClerkPWD1=123\r\n"
             "Keeper Firmname=MATRIX SHOP\r\n[HeaderDefault]\r\nHeaderTxt1=" +
                 header.toLatin1() + "\r\n[TaxDefault]\r\nVAT1=05.00\r\n");
    ASSERT_TRUE(RunSession(pc, sim, TStep::Test).Ok) << pc.op.ErrorLines().join('\n').toStdString();
    EXPECT_EQ(pc.state.Model.ModelNo, M.Index);
    EXPECT_EQ(pc.state.Model.AppliedModelNo, M.Index);
    EXPECT_EQ(pc.state.Model.PLUCount, M.PLUCount);
    EXPECT_EQ(pc.state.Model.NameWidth, W);
    EXPECT_EQ(pc.Setting("Other", "Service"), QString::number(M.Index));

    // ---- What the operator prepared, sized by the model.
    TItemTable &plu = pc.state.Tables.PLU;
    for (int p = 1; p <= kNamed; ++p) {
        plu.SetCell(p, pcName,
                    p == 1 ? FullWidth("FULL WIDTH NAME ", W) : QString("ITEM %1").arg(p));
        plu.SetCell(p, pcBarcode, p == 1 ? "5901234123457" : QString::number(100 + p));
        plu.SetCell(p, pcPrice, QString("%1.%2").arg(p).arg(p * 11 % 100, 2, 10, QChar('0')));
        plu.SetCell(p, pcDept, QString::number(p % M.DeptCount + 1));
        plu.SetCell(p, pcStock, p == 2 ? "-1.500" : "12.250");
    }
    TItemTable &dept = pc.state.Tables.Dept;
    for (int n = 1; n <= M.DeptCount; ++n) {
        dept.SetCell(n, dcName, n == 1 ? FullWidth("DEPARTMENT ", W) : QString("DEPT %1").arg(n));
        dept.SetCell(n, dcTax, QString::number(n % 3 + 1));
        dept.SetCell(n, dcPrice, QString("%1.05").arg(n));
    }
    pc.state.Tables.Recy.Entry(1).Price = "0.50";
    pc.state.Tables.Recy.Entry(100).Price = "-1.20";
    pc.state.Tables.Recy.Given = true;
    TFastKeyTables &keys = pc.state.FastKeys;
    keys.FastKeys[0] = {0, "1234", 1};
    keys.FastKeys[7] = {7, "5901234123457", 0};
    keys.FastKeysEJ[0] = {1, 1, {"5901234123457"}, 1};
    keys.FastKeysEJ[5] = {6, 3, {"9", "", "", "", "", "", "", "5901234123457"}, 0};
    TRegisterTables &tables = pc.state.RegisterTables;
    tables.Tariff[4] = 'C';
    tables.Cars[0] = {0, "WX12345ABC", "PO 2"};
    QByteArray logo;
    if (M.Menus.Logos) {
        QImage picture(64, 16, QImage::Format_Mono);
        picture.fill(1);
        for (int i = 0; i < 16; ++i) picture.setPixel(i * 4, i, 0);
        TLogoProblem problem;
        ASSERT_TRUE(LogoFromImage(picture, logo, problem));
        ASSERT_TRUE(StageLogo(pc.state, logo, pc.op));
    }
    // A PLU the empty row 6 must clear.
    SetSimPLURecord(sim.Register(), kLast, PLURecordOf(pc.state, 1));

    // ---- Download of every item the model has.
    const TDownloadItems download = DownloadItemsOf(M);
    ASSERT_TRUE(RunSession(pc, sim, TStep::Download, download).Ok)
        << pc.op.ErrorLines().join('\n').toStdString();
    EXPECT_TRUE(pc.op.ErrorLines().isEmpty());
    TSimRegister &reg = sim.Register();
    for (int p = 1; p <= kNamed; ++p)
        EXPECT_EQ(SimPLURecord(reg, p), PLURecordOf(pc.state, p)) << p;
    EXPECT_EQ(SimPLURecord(reg, kLast), QByteArray(40 + W, char(0xFF)));
    // The whole name in the register's own layout: barcode, then W name bytes.
    EXPECT_EQ(SimPLURecord(reg, 1).mid(7, W), plu.Name(1).toLatin1());
    for (int n = 1; n <= M.DeptCount; ++n)
        EXPECT_EQ(SimDeptRecord(reg, n), DeptRecordOf(pc.state, n)) << n;
    EXPECT_EQ(SimDeptRecord(reg, 1).left(W), dept.Name(1).toLatin1());
    if (download.contains(TDownloadItem::Recycling)) {
        EXPECT_EQ(SimRecyclingArea(reg), BuildRecyclingArea(pc.state.Tables.Recy, d));
    }
    const QByteArray image = SimParamImage(reg);
    const TSimParamOffsets at{L};
    EXPECT_EQ(image.mid(at.HeaderLine(1), L), header.toLatin1());
    EXPECT_EQ(int(image[at.EcrNo()]), 2);
    EXPECT_EQ(image.mid(at.Keeper(0), 12), QByteArray("MATRIX SHOP", 12));
    EXPECT_EQ(RegisterFastKeys(reg, M), FastKeyImageOf(pc.state, M));
    if (download.contains(TDownloadItem::Tariff)) {
        EXPECT_EQ(SimTariffBlock(reg), TariffBlock(tables));
        EXPECT_EQ(SimCarBlocks(reg), CarBlocks(tables));
    }
    if (download.contains(TDownloadItem::Logo)) {
        EXPECT_EQ(SimLogoRecord(reg, TLogoKind::Head), logo);
    }

    // ---- The read-back that verifies the download.
    const TOutcome verified = RunSession(pc, sim, TStep::Verify, download);
    ASSERT_TRUE(verified.Ok) << pc.op.ErrorLines().join('\n').toStdString();
    EXPECT_GE(verified.Verify.Checked, kNamed + M.DeptCount);
    EXPECT_EQ(verified.Verify.Resent, 0);
    for (const TRecordDifference &diff : verified.Verify.Differences)
        ADD_FAILURE() << diff.Item.toStdString() << " " << diff.Record << ": "
                      << diff.Field.toStdString();

    // ---- Upload of every item the model can be read for, into a second
    // program started on the same model.
    TProgram reader;
    reader.Start(sim, M.Index);
    const TUploadItems upload = UploadItemsOf(M);
    ASSERT_TRUE(RunSession(reader, sim, TStep::Upload, {}, upload).Ok)
        << reader.op.ErrorLines().join('\n').toStdString();
    EXPECT_TRUE(reader.op.ErrorLines().isEmpty());
    for (int p = kFirst; p <= kNamed; ++p)
        EXPECT_EQ(PLURecordOf(reader.state, p), PLURecordOf(pc.state, p)) << p;
    EXPECT_EQ(reader.state.Tables.PLU.Name(1), plu.Name(1));
    EXPECT_EQ(reader.state.Tables.PLU.Name(kLast), QString());
    for (int n = 1; n <= M.DeptCount; ++n)
        EXPECT_EQ(DeptRecordOf(reader.state, n), DeptRecordOf(pc.state, n)) << n;
    for (const auto &[section, key] : kParameterKeys)
        EXPECT_EQ(reader.Setting(section, key), pc.Setting(section, key)) << key;
    if (upload.contains(TUploadItem::Recycling)) {
        EXPECT_EQ(BuildRecyclingArea(reader.state.Tables.Recy, d),
                  BuildRecyclingArea(pc.state.Tables.Recy, d));
    }
    if (upload.contains(TUploadItem::FastSaleButton)) {
        EXPECT_EQ(FastKeyImageOf(reader.state, M), FastKeyImageOf(pc.state, M));
    }
    EXPECT_FALSE(sim.Link.isActive());
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ModelMatrix, ::testing::Range(0, ModelCount),
                         [](const ::testing::TestParamInfo<int> &row) {
                             QString name = QString("Model%1_").arg(row.param) +
                                            QString::fromUtf8(ModelRow(row.param).Name);
                             name.replace(QRegularExpression("[^A-Za-z0-9_]"), "");
                             return name.toStdString();
                         });
