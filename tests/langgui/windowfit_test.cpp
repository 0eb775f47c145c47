// The main window fits the screens it runs on: every column of both grids
// at 1280 x 1024 in both languages, the PLU grid first at 1024 x 768.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>

#include "items/itemgrid.h"
#include "mainform.h"
#include "tempprogramdir.h"

// Every column of both grids shows at 1280 x 1024 in English and Polish;
// at 1024 x 768 the PLU grid has the window's width and the department grid
// stands under it, still whole.
TEST(MainForm, GridColumnsFitTheWindow) {
    const struct {
        const char *language;
        int service;  // the model: its name width
        QSize window;
        bool everyPLUColumn;
    } cases[] = {
        {"en", 0, {1280, 1024}, true}, {"pl", 0, {1280, 1024}, true}, {"en", 1, {1280, 1024}, true},
        {"pl", 1, {1280, 1024}, true}, {"en", 0, {1024, 768}, true},  {"pl", 0, {1024, 768}, true},
        {"pl", 1, {1024, 768}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 model %2 %3x%4")
                         .arg(c.language)
                         .arg(c.service)
                         .arg(c.window.width())
                         .arg(c.window.height())
                         .toStdString());
        TTempProgramDir dir;
        dir.WriteSettings(QString("[Other]\r\nService=%1\r\nLanguage=%2\r\n")
                              .arg(c.service)
                              .arg(c.language)
                              .toLatin1());
        dir.State.LoadStartSettings();
        TMainForm f(dir.State);
        f.SetProgramFile(QString(VELTRANO_LANG_DIR) + "/veltrano");
        f.show();
        f.SetLayoutScreenWidth(c.window.width());
        f.resize(c.window);
        QApplication::processEvents();
        ASSERT_EQ(f.CurrentLanguageCode(), c.language == QString("en") ? "" : c.language);
        TItemGrid *plu = f.Grid(TTableKind::PLU), *dept = f.Grid(TTableKind::Dept);
        // The name columns hold the model's width in average characters.
        const QFontMetrics fm(plu->font());
        const int nameWidth = dir.State.Model.NameWidth;
        EXPECT_GE(plu->columnWidth(pcName - 1), fm.averageCharWidth() * nameWidth);
        EXPECT_LT(plu->columnWidth(pcName - 1), fm.horizontalAdvance(QString(nameWidth, u'W')));
        for (TItemGrid *grid : {plu, dept}) {
            const bool whole = grid == dept || c.everyPLUColumn;
            const QHeaderView *h = grid->horizontalHeader();
            for (int col = 0; col < h->count(); ++col) {
                const int right = h->sectionViewportPosition(col) + h->sectionSize(col);
                if (whole) {
                    EXPECT_LE(right, grid->viewport()->width()) << col;
                }
                // Every title shows whole in its column.
                EXPECT_GE(
                    h->sectionSize(col),
                    fm.horizontalAdvance(grid->model()->headerData(col, Qt::Horizontal).toString()))
                    << col;
            }
            // The grid itself lies inside the window.
            const QRect r(grid->mapTo(&f, QPoint(0, 0)), grid->size());
            EXPECT_TRUE(f.rect().contains(r)) << grid->objectName().toStdString();
            EXPECT_GE(grid->viewport()->height(), 8 * grid->verticalHeader()->defaultSectionSize())
                << grid->objectName().toStdString();
        }
        // The department grid stands under the PLU grid: the PLU grid has
        // the window's width.
        EXPECT_TRUE(f.GridsStacked());
        EXPECT_GT(dept->mapTo(&f, QPoint(0, 0)).y(),
                  plu->mapTo(&f, QPoint(0, plu->height())).y() - 1);
        EXPECT_GE(plu->width(), f.width() - 8);
    }
}
