// Takes the screenshots of the user guide from the windows of this build,
// offscreen, into the folder named on the command line:
//   QT_QPA_PLATFORM=offscreen veltrano-guideshots docs/guide
// With --window the main window alone, as it opens on the screen it runs on
// (a virtual screen of the size to see), in English or in the language whose
// file stands beside the program (veltrano.pl.LNG):
//   xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb
//     veltrano-guideshots --window pl window-pl-1024.png
// With --multi, Communication > Download to registers... after a run to five
// simulated registers (one silent, one whose image is not known):
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//     veltrano-guideshots --multi en multidownload.png
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "fastkeys/fastsalebuttonsfrm_ej.h"
#include "items/itemgrid.h"
#include "items/pricechangedlg.h"
#include "items/pricelistdlg.h"
#include "link/registersdlg.h"
#include "logo/logo.h"
#include "mainform.h"
#include "session/fleetdownload.h"
#include "session/multidownloaddlg.h"
#include "session/programstate.h"
#include "session/transferdlgs.h"
#include "settings/inifile.h"
#include "settings/logopreviewdlg.h"
#include "sim/ecrsim.h"
#include "sim/simfixture.h"

namespace {

QString OutDir;

bool Save(QWidget *w, const QString &name) {
    const QString path = QDir(OutDir).filePath(name);
    const bool ok = w->grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// Grabs the modal window that `open` brings up, then closes it.
void GrabModal(const QString &name, const std::function<void()> &open,
               const std::function<void(QWidget *)> &prepare = {}) {
    QTimer::singleShot(300, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (prepare) prepare(modal);
        QApplication::processEvents();
        Save(modal, name);
        modal->close();
    });
    open();
}

void FillSampleTables(TProgramState &s) {
    const struct {
        const char *barcode, *name, *price, *dept;
    } plu[] = {
        {"5900512300108", "CHLEB ŻYTNI 500G", "4.99", "1"},
        {"5900512300115", "BUŁKA KAJZERKA", "0.69", "1"},
        {"5901234123457", "MLEKO ŁACIATE 3,2% 1L", "3.79", "2"},
        {"5906040063218", "MASŁO EKSTRA 200G", "7.49", "2"},
        {"5900497312004", "WODA MINERALNA 1,5L", "2.19", "3"},
        {"5900820000011", "SOK JABŁKOWY 1L", "4.29", "3"},
        {"5901520000059", "PIWO JASNE 0,5L", "3.49", "4"},
        {"5900001000014", "KAWA ZIARNISTA 250G", "18.99", "5"},
    };
    TItemTable &p = s.Tables.PLU;
    int row = 1;
    for (const auto &r : plu) {
        p.SetCell(row, pcBarcode, r.barcode);
        p.SetCell(row, pcName, QString::fromUtf8(r.name));
        p.SetCell(row, pcPrice, r.price);
        p.SetCell(row, pcDept, r.dept);
        p.SetCell(row, pcStock, "25.000");
        ++row;
    }
    p.SetCell(7, pcAlcohol, "1");
    p.SetRefused(8, true);  // a department the register does not have
    const char *depts[] = {"PIECZYWO", "NABIAŁ", "NAPOJE", "ALKOHOL", "KAWA I HERBATA"};
    const char *tax[] = {"2", "2", "1", "1", "1"};
    for (int n = 1; n <= 5; ++n) {
        s.Tables.Dept.SetCell(n, dcName, QString::fromUtf8(depts[n - 1]));
        s.Tables.Dept.SetCell(n, dcTax, tax[n - 1]);
    }
}

QByteArray SampleLogo() {
    QImage picture(320, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QLinearGradient fade(0, 0, 320, 0);
    fade.setColorAt(0, QColor(40, 40, 40));
    fade.setColorAt(1, Qt::white);
    painter.fillRect(0, 56, 320, 24, fade);
    QFont font("DejaVu Sans", 22, QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 320, 56), Qt::AlignCenter, QString::fromUtf8("PIEKARNIA ŻYTO"));
    painter.end();
    QByteArray record;
    TLogoProblem problem;
    LogoFromImage(picture, record, problem);
    return record;
}

// The main window as the program opens it, with the sample tables and the
// commands unlocked, in language `code` ("en" or a language file's code).
int WindowShot(const QString &code, const QString &path, bool prices) {
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    QFile cfg(state.SettingsPath());
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QString("[Other]\r\nLanguage=%1\r\n").arg(code).toLatin1());
    cfg.close();
    state.LoadStartSettings();
    TMainForm form(state);
    // The language files stand beside the program.
    form.SetProgramFile(QDir(QCoreApplication::applicationDirPath()).filePath("veltrano"));
    form.show();
    FillSampleTables(state);
    form.LockCommands(true);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    if (prices) {
        // Edit > Change prices... over the sample rows, +10 % to .99.
        QTimer::singleShot(500, [&] {
            TItemGrid *grid = form.Grid(TTableKind::PLU);
            grid->setFocus();
            grid->SetCurrentCell(1, pcName);
            grid->selectionModel()->select(
                QItemSelection(grid->model()->index(0, 0), grid->model()->index(7, 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QTimer::singleShot(300, [&] {
                auto *dlg = qobject_cast<TPriceChangeDlg *>(QApplication::activeModalWidget());
                bool ok = false;
                if (dlg) {
                    dlg->ValueEdit->setText("10");
                    dlg->RoundingBox->setCurrentIndex(4);
                    QApplication::processEvents();
                    ok = Save(dlg, QFileInfo(path).fileName());
                    dlg->reject();
                }
                QApplication::exit(ok ? 0 : 1);
            });
            form.ChangePricesItemClick();
        });
        return QApplication::exec();
    }
    QTimer::singleShot(500, [&] {
        const bool ok = form.grab().save(path);
        std::fprintf(stderr, "%s %s (%dx%d)\n", ok ? "wrote" : "could not write", qPrintable(path),
                     form.width(), form.height());
        QApplication::exit(ok ? 0 : 1);
    });
    return QApplication::exec();
}

// Communication > Download to registers... after a run of the changes alone
// to five simulated registers over TCP: four whose images are known from an
// earlier run (one of them silent now), one never sent to.
int MultiShot(const QString &code, const QString &path) {
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    TEcrSimGroup sims(5);
    QString error;
    if (!sims.ListenTcp("127.0.0.1", 0, &error) || !sims.Start(&error)) {
        std::fprintf(stderr, "the simulated registers did not start: %s\n", qPrintable(error));
        return 1;
    }
    const QStringList names{"Till1", "Till2", "Till3", "Till4", "Office"};
    {
        TIniFile ini(state.SettingsPath());
        ini.WriteString("Other", "Language", code);
        for (int i = 0; i < 5; ++i) ini.WriteString("Registers", names[i], sims[i].TcpAddress());
        ini.WriteString("RegisterGroups", "Front", "Till1,Till2");
        ini.WriteString("RegisterGroups", "Back", "Till3,Till4");
    }
    state.LoadStartSettings();
    for (int i = 0; i < 5; ++i) sims[i].Register().SetModel(state.Model.ModelNo);
    TMainForm form(state);
    form.SetProgramFile(QDir(QCoreApplication::applicationDirPath()).filePath("veltrano"));
    form.show();
    FillSampleTables(state);
    state.Tables.PLU.SetRefused(8, false);
    form.LockCommands(true);
    form.Sessions().Link().SetTiming(TSimFixture::ShortTiming());
    const TPLURange range{1, 8};
    const TDownloadItems items{TDownloadItem::PLU, TDownloadItem::Department};
    {
        // An earlier full download to the first four: their images are known.
        TRegisterDownloadOptions full;
        full.Request = {items, range, {}};
        TFleetDownload earlier(
            state, TRegisterList::Read(TIniFile(state.SettingsPath())).Registers.mid(0, 4), full);
        earlier.Timing = TSimFixture::ShortTiming();
        QEventLoop loop;
        QObject::connect(&earlier, &TFleetDownload::Finished, &loop, &QEventLoop::quit);
        earlier.Start();
        loop.exec();
    }
    sims[3].Register().SetSilent(true);
    state.Tables.PLU.SetCell(3, pcPrice, "3.99");
    state.Tables.PLU.SetCell(5, pcPrice, "2.29");
    bool ok = false;
    QTimer::singleShot(300, [&] {
        TMultiDownloadDlg *dialog = form.Sessions().MultiDownloadDialog();
        if (!dialog) return QApplication::exit(1);
        dialog->SetGroupTicked(0, true);
        dialog->SetGroupTicked(1, true);
        dialog->SetRegisterTicked(4, true);
        for (int i = 0; i < dialog->ItemList->count(); ++i)
            dialog->ItemList->item(i)->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
        dialog->RangeBeginEdit->setValue(range.First);
        dialog->RangeEndEdit->setValue(range.Last);
        dialog->OnlyChangesBox->setChecked(true);
        dialog->BackupBox->setChecked(false);
        dialog->VerifyBox->setChecked(true);
        if (!dialog->StartRun()) return QApplication::exit(1);
        QObject::connect(dialog->Run(), &TFleetDownload::Finished, dialog, [&, dialog] {
            QTimer::singleShot(300, [&, dialog] {
                const bool saved = dialog->grab().save(path);
                std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "wrote" : "could not write",
                             qPrintable(path), dialog->width(), dialog->height());
                ok = saved;
                dialog->CancelBtn->click();
            });
        });
    });
    form.Sessions().DownloadRegistersItemClick();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // --prices: the price change dialog over the same window.
    if (argc == 4 && (QByteArray(argv[1]) == "--window" || QByteArray(argv[1]) == "--prices")) {
        OutDir = QFileInfo(QString::fromLocal8Bit(argv[3])).absolutePath();
        return WindowShot(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                          QByteArray(argv[1]) == "--prices");
    }
    if (argc == 4 && QByteArray(argv[1]) == "--multi") {
        OutDir = QFileInfo(QString::fromLocal8Bit(argv[3])).absolutePath();
        return MultiShot(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: veltrano-guideshots FOLDER\n");
        return 2;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);
    QTemporaryDir dir;
    TProgramState state;
    state.ProgramDir = WithTrailingSeparator(dir.path());
    // A journal model: fast sale buttons with kinds, logos, the SD card.
    QFile cfg(state.SettingsPath());
    cfg.open(QIODevice::WriteOnly);
    cfg.write(
        "[Other]\r\nService=1\r\n[Comm]\r\nPort=1\r\nCOM1=/dev/serial/by-id/"
        "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0\r\n"
        "[Registers]\r\nTill1=tcp://10.0.0.21:4001\r\nTill2=/dev/serial/by-id/"
        "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\r\nOffice=COM3\r\n"
        "[RegisterGroups]\r\nFront=Till1,Till2\r\n[RegisterSpeeds]\r\nTill1=9600\r\n");
    cfg.close();
    // Two registers that answered a session before.
    for (const auto &[name, reached] : {std::pair{"Till1", "2026-12-13T09:41:07Z 1"},
                                        std::pair{"Office", "2026-12-12T17:05:52Z 1"}}) {
        QDir().mkpath(state.ProgramDir + "registers/@" + name);
        QFile f(state.ProgramDir + "registers/@" + name + "/reached.txt");
        f.open(QIODevice::WriteOnly);
        f.write(reached);
    }
    state.LoadStartSettings();

    TMainForm form(state);
    form.resize(1240, 760);
    form.show();
    FillSampleTables(state);
    form.LockCommands(true);  // as after START
    QApplication::processEvents();
    bool ok = Save(&form, "mainwindow.png");

    GrabModal("commdlg.png", [&] { form.CommsetItemClick(); });
    GrabModal(
        "registers.png", [&] { form.RegistersItemClick(); },
        [&](QWidget *) { form.RegistersDialog()->SelectRow(0); });
    // The window's sessions going to a register of the list.
    form.ChooseRegister("Till1");
    QApplication::processEvents();
    ok &= Save(&form, "mainwindow-register.png");
    form.ChooseRegister(QString());

    TDownloadDlg *download = form.Sessions().DownloadDialog();
    GrabModal(
        "download.png", [&] { download->ShowDownloadDialog(); },
        [&](QWidget *) {
            download->SetTicked(0, true);
            download->SetTicked(1, true);
            download->RangeEndEdit->setValue(12);
        });

    auto &keys = state.FastKeys.FastKeysEJ;
    keys[0].DepNo = 1;
    keys[0].KeyType = 1;
    keys[0].Barcode[0] = "5900512300108";
    keys[1].DepNo = 2;
    keys[1].KeyType = 3;
    keys[1].Barcode[0] = "5901234123457";
    keys[1].Barcode[1] = "5906040063218";
    keys[1].Barcode[2] = "5900512300115";
    form.FastKeysItemClick();
    QApplication::processEvents();
    if (auto *editor = form.Dialog<TJournalFastKeyEditor>()) ok &= Save(editor, "fastkeys.png");

    // A supplier's price list with its own headers, one barcode unknown.
    QFile list(dir.filePath("cennik-hurtownia.csv"));
    list.open(QIODevice::WriteOnly);
    list.write(QString::fromUtf8("Lp.;Kod EAN;Nazwa towaru;J.m.;Cena brutto;Stawka VAT\r\n"
                                 "1;5900512300108;Chleb żytni 500 g;szt;5,19 zł;5%\r\n"
                                 "2;5901234123457;Mleko 3,2% 1 l;szt;3,89 zł;5%\r\n"
                                 "3;5900497312004;Woda mineralna 1,5 l;szt;2,19 zł;8%\r\n"
                                 "4;5900001000014;Kawa ziarnista 250 g;szt;19,49 zł;23%\r\n"
                                 "5;5907777000012;Herbata czarna 100 g;szt;6,99 zł;23%\r\n")
                   .toUtf8());
    list.close();
    TPriceListDlg priceList(state.Tables, &form);
    priceList.SetFile(list.fileName());
    priceList.SetFieldColumn(2, -1);  // the supplier's names stay out
    priceList.show();
    QApplication::processEvents();
    ok &= Save(&priceList, "pricelist.png");
    priceList.close();

    TLogoPreviewDlg preview(SampleLogo(), "Head Logo", &form);
    preview.show();
    QApplication::processEvents();
    ok &= Save(&preview, "logo.png");
    return ok ? 0 : 1;
}
