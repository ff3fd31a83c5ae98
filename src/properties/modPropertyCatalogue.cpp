/*
 * Holds the fixed property table and answers lookups on it. kRows lists each property once, giving
 * its key, editor type, help text number, list text range and editor tag. Index maps each
 * lower-cased key to its row position, and it builds that map the first time a lookup needs it.
 * FindCatalogueRow goes through that map, while CatalogueDescription and CatalogueListTexts fetch
 * their texts through LStr at the moment they are called. InitPropertiesInfo walks the table in
 * order and adds one item per row to a grid collection, so texts from a different string table
 * appear only after it runs again.
 */
#include "properties/modPropertyCatalogue.h"
#include "platform/modLocale.h"
#include <QHash>

namespace qv {

namespace {
// Rows are grouped by class, page first, and within a class they keep the order InitPropertiesInfo
// adds them in, which is the order the grid lists them. Type 7 rows use the fourth and fifth
// columns as an inclusive range of text numbers: clsCtrlLabel.Alignment runs from 117 to 119,
// giving three list texts. Type 9 rows carry one of the header's CATALOGUE_TAG kinds in the last
// column. In the rows of all other types these columns hold zeros. clsCtrlButton.Picture and
// clsCtrlImage.Picture share help text 282, and clsCtrlButton.BackColor is the one row with help
// number 0.
const std::vector<clsCatalogueRow> kRows = {
    // clsPage
    {"clsPage.Name", 2, 110, 0, 0, 0},
    {"clsPage.BackColor", 9, 111, 0, 0, 3},
    {"clsPage.Locked", 3, 112, 0, 0, 0},
    // clsCtrlLabel
    {"clsCtrlLabel.Name", 1, 113, 0, 0, 0},
    {"clsCtrlLabel.Usage", 2, 114, 0, 0, 0},
    {"clsCtrlLabel.Caption", 9, 115, 0, 0, 5},
    {"clsCtrlLabel.Alignment", 7, 116, 117, 119, 0},
    {"clsCtrlLabel.Appearance", 7, 120, 121, 122, 0},
    {"clsCtrlLabel.BorderStyle", 7, 123, 124, 125, 0},
    {"clsCtrlLabel.Enabled", 9, 126, 0, 0, 5},
    {"clsCtrlLabel.Visible", 9, 127, 0, 0, 5},
    {"clsCtrlLabel.BackColor", 9, 128, 0, 0, 3},
    {"clsCtrlLabel.ForeColor", 9, 129, 0, 0, 3},
    {"clsCtrlLabel.Font", 9, 130, 0, 0, 4},
    {"clsCtrlLabel.Height", 6, 131, 0, 0, 0},
    {"clsCtrlLabel.Left", 6, 132, 0, 0, 0},
    {"clsCtrlLabel.Top", 6, 133, 0, 0, 0},
    {"clsCtrlLabel.Width", 6, 134, 0, 0, 0},
    // clsCtrlText
    {"clsCtrlText.Name", 1, 135, 0, 0, 0},
    {"clsCtrlText.Usage", 2, 136, 0, 0, 0},
    {"clsCtrlText.Text", 9, 137, 0, 0, 5},
    {"clsCtrlText.Alignment", 7, 138, 139, 141, 0},
    {"clsCtrlText.Appearance", 7, 142, 143, 144, 0},
    {"clsCtrlText.BorderStyle", 7, 145, 146, 147, 0},
    {"clsCtrlText.Enabled", 9, 148, 0, 0, 5},
    {"clsCtrlText.Locked", 3, 149, 0, 0, 0},
    {"clsCtrlText.Visible", 9, 156, 0, 0, 5},
    {"clsCtrlText.BackColor", 9, 157, 0, 0, 3},
    {"clsCtrlText.ForeColor", 9, 158, 0, 0, 3},
    {"clsCtrlText.Font", 9, 159, 0, 0, 4},
    {"clsCtrlText.Height", 6, 160, 0, 0, 0},
    {"clsCtrlText.Left", 6, 161, 0, 0, 0},
    {"clsCtrlText.Top", 6, 162, 0, 0, 0},
    {"clsCtrlText.Width", 6, 163, 0, 0, 0},
    // clsCtrlButton
    {"clsCtrlButton.Name", 1, 164, 0, 0, 0},
    {"clsCtrlButton.Usage", 2, 165, 0, 0, 0},
    {"clsCtrlButton.Caption", 9, 166, 0, 0, 5},
    {"clsCtrlButton.Hold", 3, 167, 0, 0, 0},
    {"clsCtrlButton.VarsValue", 9, 170, 0, 0, 5},
    {"clsCtrlButton.PageIndex", 9, 171, 0, 0, 5},
    {"clsCtrlButton.Appearance", 7, 172, 173, 174, 0},
    {"clsCtrlButton.Picture", 9, 282, 0, 0, 1},
    {"clsCtrlButton.BackColor", 9, 0, 0, 0, 3},
    {"clsCtrlButton.Enabled", 9, 175, 0, 0, 5},
    {"clsCtrlButton.Visible", 9, 176, 0, 0, 5},
    {"clsCtrlButton.Font", 9, 177, 0, 0, 4},
    {"clsCtrlButton.Height", 6, 178, 0, 0, 0},
    {"clsCtrlButton.Left", 6, 179, 0, 0, 0},
    {"clsCtrlButton.Top", 6, 180, 0, 0, 0},
    {"clsCtrlButton.Width", 6, 181, 0, 0, 0},
    // clsCtrlCheck
    {"clsCtrlCheck.Name", 1, 182, 0, 0, 0},
    {"clsCtrlCheck.Usage", 2, 183, 0, 0, 0},
    {"clsCtrlCheck.Caption", 9, 184, 0, 0, 5},
    {"clsCtrlCheck.Value", 9, 185, 0, 0, 5},
    {"clsCtrlCheck.Alignment", 7, 186, 187, 188, 0},
    {"clsCtrlCheck.Appearance", 7, 189, 190, 191, 0},
    {"clsCtrlCheck.BackColor", 9, 192, 0, 0, 3},
    {"clsCtrlCheck.Font", 9, 193, 0, 0, 4},
    {"clsCtrlCheck.ForeColor", 9, 194, 0, 0, 3},
    {"clsCtrlCheck.Enabled", 9, 195, 0, 0, 5},
    {"clsCtrlCheck.Visible", 9, 196, 0, 0, 5},
    {"clsCtrlCheck.Height", 6, 197, 0, 0, 0},
    {"clsCtrlCheck.Left", 6, 198, 0, 0, 0},
    {"clsCtrlCheck.Top", 6, 199, 0, 0, 0},
    {"clsCtrlCheck.Width", 6, 200, 0, 0, 0},
    // clsCtrlHScroll
    {"clsCtrlHScroll.Name", 1, 201, 0, 0, 0},
    {"clsCtrlHScroll.Usage", 2, 202, 0, 0, 0},
    {"clsCtrlHScroll.Min", 9, 203, 0, 0, 5},
    {"clsCtrlHScroll.Max", 9, 204, 0, 0, 5},
    {"clsCtrlHScroll.Value", 9, 205, 0, 0, 5},
    {"clsCtrlHScroll.Enabled", 3, 206, 0, 0, 0},
    {"clsCtrlHScroll.LargeChange", 4, 207, 0, 0, 0},
    {"clsCtrlHScroll.SmallChange", 4, 209, 0, 0, 0},
    {"clsCtrlHScroll.Visible", 9, 210, 0, 0, 5},
    {"clsCtrlHScroll.Height", 6, 211, 0, 0, 0},
    {"clsCtrlHScroll.Left", 6, 212, 0, 0, 0},
    {"clsCtrlHScroll.Top", 6, 213, 0, 0, 0},
    {"clsCtrlHScroll.Width", 6, 214, 0, 0, 0},
    // clsCtrlVScroll
    {"clsCtrlVScroll.Name", 1, 215, 0, 0, 0},
    {"clsCtrlVScroll.Usage", 2, 216, 0, 0, 0},
    {"clsCtrlVScroll.Min", 9, 217, 0, 0, 5},
    {"clsCtrlVScroll.Max", 9, 218, 0, 0, 5},
    {"clsCtrlVScroll.Value", 9, 219, 0, 0, 5},
    {"clsCtrlVScroll.Enabled", 3, 220, 0, 0, 0},
    {"clsCtrlVScroll.LargeChange", 4, 221, 0, 0, 0},
    {"clsCtrlVScroll.SmallChange", 4, 222, 0, 0, 0},
    {"clsCtrlVScroll.Visible", 9, 223, 0, 0, 5},
    {"clsCtrlVScroll.Height", 6, 224, 0, 0, 0},
    {"clsCtrlVScroll.Left", 6, 225, 0, 0, 0},
    {"clsCtrlVScroll.Top", 6, 226, 0, 0, 0},
    {"clsCtrlVScroll.Width", 6, 227, 0, 0, 0},
    // clsCtrlShape
    {"clsCtrlShape.Name", 1, 228, 0, 0, 0},
    {"clsCtrlShape.Usage", 2, 229, 0, 0, 0},
    {"clsCtrlShape.BorderStyle", 7, 230, 231, 237, 0},
    {"clsCtrlShape.BorderWidth", 4, 238, 0, 0, 0},
    {"clsCtrlShape.FillColor", 9, 239, 0, 0, 3},
    {"clsCtrlShape.FillStyle", 7, 240, 241, 248, 0},
    {"clsCtrlShape.Shape", 7, 249, 250, 255, 0},
    {"clsCtrlShape.BorderColor", 9, 256, 0, 0, 3},
    {"clsCtrlShape.Visible", 9, 257, 0, 0, 5},
    {"clsCtrlShape.Height", 6, 258, 0, 0, 0},
    {"clsCtrlShape.Left", 6, 259, 0, 0, 0},
    {"clsCtrlShape.Top", 6, 260, 0, 0, 0},
    {"clsCtrlShape.Width", 6, 261, 0, 0, 0},
    // clsCtrlLine
    {"clsCtrlLine.Name", 1, 262, 0, 0, 0},
    {"clsCtrlLine.Usage", 2, 263, 0, 0, 0},
    {"clsCtrlLine.BorderStyle", 7, 264, 265, 271, 0},
    {"clsCtrlLine.BorderWidth", 4, 272, 0, 0, 0},
    {"clsCtrlLine.FlipHorizontal", 3, 273, 0, 0, 0},
    {"clsCtrlLine.BorderColor", 9, 274, 0, 0, 3},
    {"clsCtrlLine.Visible", 9, 275, 0, 0, 5},
    {"clsCtrlLine.Height", 6, 276, 0, 0, 0},
    {"clsCtrlLine.Left", 6, 277, 0, 0, 0},
    {"clsCtrlLine.Top", 6, 278, 0, 0, 0},
    {"clsCtrlLine.Width", 6, 279, 0, 0, 0},
    // clsCtrlImage
    {"clsCtrlImage.Name", 1, 280, 0, 0, 0},
    {"clsCtrlImage.Usage", 2, 281, 0, 0, 0},
    {"clsCtrlImage.Picture", 9, 282, 0, 0, 1},
    {"clsCtrlImage.VarsPicture", 9, 283, 0, 0, 5},
    {"clsCtrlImage.AreaBoxStart", 9, 284, 0, 0, 5},
    {"clsCtrlImage.AreaBoxEnd", 9, 285, 0, 0, 5},
    {"clsCtrlImage.Appearance", 7, 286, 287, 288, 0},
    {"clsCtrlImage.BorderStyle", 7, 289, 290, 291, 0},
    {"clsCtrlImage.Enabled", 9, 292, 0, 0, 5},
    {"clsCtrlImage.Stretch", 3, 293, 0, 0, 0},
    {"clsCtrlImage.Visible", 9, 294, 0, 0, 5},
    {"clsCtrlImage.Height", 6, 295, 0, 0, 0},
    {"clsCtrlImage.Left", 6, 296, 0, 0, 0},
    {"clsCtrlImage.Top", 6, 297, 0, 0, 0},
    {"clsCtrlImage.Width", 6, 298, 0, 0, 0},
    // clsCtrlProgress
    {"clsCtrlProgress.Name", 1, 299, 0, 0, 0},
    {"clsCtrlProgress.Usage", 2, 300, 0, 0, 0},
    {"clsCtrlProgress.Min", 9, 301, 0, 0, 5},
    {"clsCtrlProgress.Max", 9, 302, 0, 0, 5},
    {"clsCtrlProgress.Value", 9, 303, 0, 0, 5},
    {"clsCtrlProgress.Orientation", 7, 304, 305, 306, 0},
    {"clsCtrlProgress.Scrolling", 7, 307, 308, 309, 0},
    {"clsCtrlProgress.Appearance", 7, 310, 311, 312, 0},
    {"clsCtrlProgress.BorderStyle", 7, 313, 314, 315, 0},
    {"clsCtrlProgress.Enabled", 9, 316, 0, 0, 5},
    {"clsCtrlProgress.Visible", 9, 317, 0, 0, 5},
    {"clsCtrlProgress.Height", 6, 318, 0, 0, 0},
    {"clsCtrlProgress.Left", 6, 319, 0, 0, 0},
    {"clsCtrlProgress.Top", 6, 320, 0, 0, 0},
    {"clsCtrlProgress.Width", 6, 321, 0, 0, 0},
    // clsCtrlSlider
    {"clsCtrlSlider.Name", 1, 322, 0, 0, 0},
    {"clsCtrlSlider.Usage", 2, 323, 0, 0, 0},
    {"clsCtrlSlider.Min", 9, 324, 0, 0, 5},
    {"clsCtrlSlider.Max", 9, 325, 0, 0, 5},
    {"clsCtrlSlider.Value", 9, 326, 0, 0, 5},
    {"clsCtrlSlider.Orientation", 7, 327, 328, 329, 0},
    {"clsCtrlSlider.TickFrequency", 4, 330, 0, 0, 0},
    {"clsCtrlSlider.TickStyle", 7, 331, 332, 335, 0},
    {"clsCtrlSlider.Enabled", 9, 339, 0, 0, 5},
    {"clsCtrlSlider.LargeChange", 4, 340, 0, 0, 0},
    {"clsCtrlSlider.SelectRange", 3, 341, 0, 0, 0},
    {"clsCtrlSlider.SmallChange", 4, 342, 0, 0, 0},
    {"clsCtrlSlider.SelLength", 4, 343, 0, 0, 0},
    {"clsCtrlSlider.SelStart", 4, 344, 0, 0, 0},
    {"clsCtrlSlider.Visible", 9, 345, 0, 0, 5},
    {"clsCtrlSlider.Height", 6, 346, 0, 0, 0},
    {"clsCtrlSlider.Left", 6, 347, 0, 0, 0},
    {"clsCtrlSlider.Top", 6, 348, 0, 0, 0},
    {"clsCtrlSlider.Width", 6, 349, 0, 0, 0},
    // clsCtrlCombo
    {"clsCtrlCombo.Name", 1, 350, 0, 0, 0},
    {"clsCtrlCombo.Usage", 2, 351, 0, 0, 0},
    {"clsCtrlCombo.BackColor", 9, 352, 0, 0, 3},
    {"clsCtrlCombo.ForeColor", 9, 353, 0, 0, 3},
    {"clsCtrlCombo.ListMax", 4, 354, 0, 0, 0},
    {"clsCtrlCombo.List", 9, 355, 0, 0, 5},
    {"clsCtrlCombo.Font", 9, 356, 0, 0, 4},
    {"clsCtrlCombo.SelectIndex", 9, 357, 0, 0, 5},
    {"clsCtrlCombo.Enabled", 9, 358, 0, 0, 5},
    {"clsCtrlCombo.Visible", 9, 360, 0, 0, 5},
    {"clsCtrlCombo.Height", 6, 361, 0, 0, 0},
    {"clsCtrlCombo.Left", 6, 362, 0, 0, 0},
    {"clsCtrlCombo.Top", 6, 363, 0, 0, 0},
    {"clsCtrlCombo.Width", 6, 364, 0, 0, 0},
    // clsCtrlToggle
    {"clsCtrlToggle.Name", 1, 365, 0, 0, 0},
    {"clsCtrlToggle.Usage", 2, 366, 0, 0, 0},
    {"clsCtrlToggle.Caption", 9, 367, 0, 0, 5},
    {"clsCtrlToggle.Value", 9, 368, 0, 0, 5},
    {"clsCtrlToggle.Group", 2, 369, 0, 0, 0},
    {"clsCtrlToggle.BackColor", 9, 370, 0, 0, 3},
    {"clsCtrlToggle.Font", 9, 371, 0, 0, 4},
    {"clsCtrlToggle.ForeColor", 9, 372, 0, 0, 3},
    {"clsCtrlToggle.Enabled", 9, 373, 0, 0, 5},
    {"clsCtrlToggle.Visible", 9, 374, 0, 0, 5},
    {"clsCtrlToggle.Height", 6, 375, 0, 0, 0},
    {"clsCtrlToggle.Left", 6, 376, 0, 0, 0},
    {"clsCtrlToggle.Top", 6, 377, 0, 0, 0},
    {"clsCtrlToggle.Width", 6, 378, 0, 0, 0},
    // clsCtrlOption
    {"clsCtrlOption.Name", 1, 379, 0, 0, 0},
    {"clsCtrlOption.Usage", 2, 380, 0, 0, 0},
    {"clsCtrlOption.Caption", 9, 381, 0, 0, 5},
    {"clsCtrlOption.Value", 9, 382, 0, 0, 5},
    {"clsCtrlOption.Group", 2, 383, 0, 0, 0},
    {"clsCtrlOption.Alignment", 7, 384, 385, 386, 0},
    {"clsCtrlOption.BackColor", 9, 387, 0, 0, 3},
    {"clsCtrlOption.Font", 9, 388, 0, 0, 4},
    {"clsCtrlOption.ForeColor", 9, 389, 0, 0, 3},
    {"clsCtrlOption.Enabled", 9, 390, 0, 0, 5},
    {"clsCtrlOption.Visible", 9, 391, 0, 0, 5},
    {"clsCtrlOption.Height", 6, 392, 0, 0, 0},
    {"clsCtrlOption.Left", 6, 393, 0, 0, 0},
    {"clsCtrlOption.Top", 6, 394, 0, 0, 0},
    {"clsCtrlOption.Width", 6, 395, 0, 0, 0},
    // clsCtrlList
    {"clsCtrlList.Name", 1, 396, 0, 0, 0},
    {"clsCtrlList.Usage", 2, 397, 0, 0, 0},
    {"clsCtrlList.BackColor", 9, 398, 0, 0, 3},
    {"clsCtrlList.ForeColor", 9, 399, 0, 0, 3},
    {"clsCtrlList.ListMax", 4, 400, 0, 0, 0},
    {"clsCtrlList.List", 9, 401, 0, 0, 5},
    {"clsCtrlList.SelectIndex", 9, 402, 0, 0, 5},
    {"clsCtrlList.Font", 9, 403, 0, 0, 4},
    {"clsCtrlList.Enabled", 9, 404, 0, 0, 5},
    {"clsCtrlList.Visible", 9, 406, 0, 0, 5},
    {"clsCtrlList.Height", 6, 407, 0, 0, 0},
    {"clsCtrlList.Left", 6, 408, 0, 0, 0},
    {"clsCtrlList.Top", 6, 409, 0, 0, 0},
    {"clsCtrlList.Width", 6, 410, 0, 0, 0},
    // clsCtrlGrid
    {"clsCtrlGrid.Name", 1, 411, 0, 0, 0},
    {"clsCtrlGrid.Usage", 2, 412, 0, 0, 0},
    {"clsCtrlGrid.SetStartCell", 9, 413, 0, 0, 5},
    {"clsCtrlGrid.SetEndCell", 9, 414, 0, 0, 5},
    {"clsCtrlGrid.Text", 9, 415, 0, 0, 5},
    {"clsCtrlGrid.Cols", 9, 416, 0, 0, 5},
    {"clsCtrlGrid.Rows", 9, 417, 0, 0, 5},
    {"clsCtrlGrid.FixedCols", 9, 418, 0, 0, 5},
    {"clsCtrlGrid.FixedRows", 9, 419, 0, 0, 5},
    {"clsCtrlGrid.ColLabels", 9, 420, 0, 0, 5},
    {"clsCtrlGrid.RowLabels", 9, 421, 0, 0, 5},
    {"clsCtrlGrid.MergeCells", 7, 422, 423, 427, 0},
    {"clsCtrlGrid.ColsWidth", 9, 545, 0, 0, 5},
    {"clsCtrlGrid.RowsHeight", 9, 546, 0, 0, 5},
    {"clsCtrlGrid.Font", 9, 428, 0, 0, 4},
    {"clsCtrlGrid.BackColor", 9, 429, 0, 0, 3},
    {"clsCtrlGrid.BackColorBkg", 9, 430, 0, 0, 3},
    {"clsCtrlGrid.BackColorFixed", 9, 431, 0, 0, 3},
    {"clsCtrlGrid.BackColorSel", 9, 432, 0, 0, 3},
    {"clsCtrlGrid.ForeColor", 9, 433, 0, 0, 3},
    {"clsCtrlGrid.ForeColorFixed", 9, 434, 0, 0, 3},
    {"clsCtrlGrid.ForeColorSel", 9, 435, 0, 0, 3},
    {"clsCtrlGrid.GridColor", 9, 436, 0, 0, 3},
    {"clsCtrlGrid.GridColorFixed", 9, 437, 0, 0, 3},
    {"clsCtrlGrid.Redraw", 3, 438, 0, 0, 0},
    {"clsCtrlGrid.Enabled", 9, 439, 0, 0, 5},
    {"clsCtrlGrid.Visible", 9, 440, 0, 0, 5},
    {"clsCtrlGrid.Height", 6, 441, 0, 0, 0},
    {"clsCtrlGrid.Left", 6, 442, 0, 0, 0},
    {"clsCtrlGrid.Top", 6, 443, 0, 0, 0},
    {"clsCtrlGrid.Width", 6, 445, 0, 0, 0},
    // clsCtrlChart
    {"clsCtrlChart.Name", 1, 446, 0, 0, 0},
    {"clsCtrlChart.Usage", 2, 447, 0, 0, 0},
    {"clsCtrlChart.ColumnCount", 9, 448, 0, 0, 5},
    {"clsCtrlChart.RowCount", 9, 449, 0, 0, 5},
    {"clsCtrlChart.ColumnLabels", 9, 450, 0, 0, 5},
    {"clsCtrlChart.RowLabels", 9, 451, 0, 0, 5},
    {"clsCtrlChart.ChartData", 9, 452, 0, 0, 5},
    {"clsCtrlChart.ChartType", 7, 453, 454, 465, 0},
    {"clsCtrlChart.SeriesType", 7, 466, 467, 476, 0},
    {"clsCtrlChart.SeriesColumn", 4, 477, 0, 0, 0},
    {"clsCtrlChart.ShowValue", 3, 478, 0, 0, 0},
    {"clsCtrlChart.ShowLegend", 3, 479, 0, 0, 0},
    {"clsCtrlChart.Stacking", 3, 480, 0, 0, 0},
    {"clsCtrlChart.TitleText", 9, 481, 0, 0, 5},
    {"clsCtrlChart.FootnoteText", 9, 482, 0, 0, 5},
    {"clsCtrlChart.Enabled", 9, 483, 0, 0, 5},
    {"clsCtrlChart.Visible", 9, 484, 0, 0, 5},
    {"clsCtrlChart.Height", 6, 485, 0, 0, 0},
    {"clsCtrlChart.Left", 6, 486, 0, 0, 0},
    {"clsCtrlChart.Top", 6, 487, 0, 0, 0},
    {"clsCtrlChart.Width", 6, 488, 0, 0, 0},
};

// The hash sits in a function-local static that a lambda fills once. C++ runs that initialisation
// exactly once, even if several threads make the first call together. Later calls only read the
// hash.
const QHash<QString, int>& Index() {
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        // Keys are lower-cased on the way in, and FindCatalogueRow lowers its query the same way,
        // so "clsctrllabel.caption" and "clsCtrlLabel.Caption" reach the same row. The stored
        // value is the row's position in kRows. If two keys lowered to the same text, insert would
        // leave the later row's position in place.
        for (int i = 0; i < int(kRows.size()); ++i) h.insert(QString::fromLatin1(kRows[i].strKey).toLower(), i);
        return h;
    }();
    return index;
}
} // namespace

// This is the same vector the index positions refer to. Callers get a const reference, so
// positions and row addresses never shift under them.
const std::vector<clsCatalogueRow>& PropertyCatalogueRows() { return kRows; }

const clsCatalogueRow* FindCatalogueRow(const QString& strClass, const QString& strProperty) {
    // -1 is the miss marker given as QHash::value's default. An empty class or property still
    // forms a key such as ".Caption", and that key simply finds nothing.
    const int i = Index().value((strClass + QLatin1Char('.') + strProperty).toLower(), -1);
    // The address points into kRows, which lives as long as the program, so the caller may keep
    // it.
    return i < 0 ? nullptr : &kRows[i];
}

// Each row except one fetches its text by number through LStr, so the result follows whichever
// string table is loaded at the time of the call. The row numbered 0, clsCtrlButton.BackColor,
// takes the literal below instead.
QString CatalogueDescription(const clsCatalogueRow& row) {
    // The button's back colour has kept a fixed text of its own in every language.
    if (row.lDescription == 0) return QStringLiteral("オブジェクト内の背景色を設定します．(Vars使用可)");
    return LStr(row.lDescription);
}

QStringList CatalogueListTexts(const clsCatalogueRow& row) {
    QStringList out;
    // A row of any other type gives an empty list; InitPropertiesInfo only calls this for type 7
    // rows.
    if (row.lTypeID != 7) return out;
    // The range includes both ends: clsCtrlShape.FillStyle, from 241 to 248, yields eight texts,
    // with text 241 at position 0 and 248 at position 7. A range whose first number were above its
    // last would yield an empty list.
    for (qint32 id = row.lListFirst; id <= row.lListLast; ++id) out << LStr(id);
    return out;
}

void InitPropertiesInfo(clsPropertyGridItems& colPropertiesInfo) {
    // Clearing first means a repeated call replaces the collection's rows instead of appending a
    // second set behind the first.
    colPropertiesInfo.Clear();
    for (const clsCatalogueRow& row : kRows) {
        // Both optionals stay empty unless the row's type needs them, so Add gets no list texts
        // for a non-list row and no tag for a non-dialog row.
        std::optional<QVariant> contents;
        std::optional<QVariant> tag;
        // For a type 7 row the list texts go into the QVariant as a QStringList; for
        // clsCtrlLabel.Appearance that is the texts 121 and 122.
        if (row.lTypeID == 7) contents = QVariant(CatalogueListTexts(row));
        // For a type 9 row the tag says which editor the row's dialog is: clsCtrlLabel.ForeColor
        // carries 3, the colour kind, and clsCtrlLabel.Font carries 4, the font kind.
        if (row.lTypeID == 9) tag = QVariant(row.lTag);
        // The key string doubles as the item's caption, and the value is passed as nullopt. The
        // description and list texts are fetched during this call, so they stay in the language
        // loaded now until the next call.
        colPropertiesInfo.Add(QString::fromLatin1(row.strKey), row.lTypeID, std::nullopt, CatalogueDescription(row),
                              contents, tag);
    }
}

} // namespace qv
