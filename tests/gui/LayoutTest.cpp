// The window as its form description lays it out, and the error box.
#include "FormFixture.h"

#include <QApplication>

namespace {

class LayoutTest : public TFormTest {
protected:
    // The base fixture has to be set up before Start(), after which each test body can use Form1
    // at once.
    void SetUp() override {
        TFormTest::SetUp();
        Start();
    }
};

struct TPlace {
    const char* Name;
    QRect Geometry;
};

class ControlPlaceTest : public LayoutTest, public ::testing::WithParamInterface<TPlace> {};

TEST_P(ControlPlaceTest, EachControlSitsWhereTheDescriptionPutsIt) {
    // findChild searches the whole tree below the form by object name, so it would also find a
    // control nested too deeply. The parent check that follows rules that out, and it makes the
    // geometry one measured from the client area's corner.
    const QWidget* control = Form1->findChild<QWidget*>(GetParam().Name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), Form1->ClientArea());
    EXPECT_EQ(control->geometry(), GetParam().Geometry);
    EXPECT_TRUE(control->isVisible());
    // Every control uses the form's font.
    EXPECT_EQ(control->font().family(), "MS Sans Serif");
    // Qt reports a pixel size of -1 for a font set in points, so this also requires the size to be
    // given in pixels.
    EXPECT_EQ(control->font().pixelSize(), 11);
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlPlaceTest,
                         ::testing::Values(TPlace{"Image1", {201, 8, 320, 240}},
                                           TPlace{"Image2", {201, 256, 320, 240}},
                                           TPlace{"BitBtn1", {41, 368, 75, 25}},
                                           TPlace{"DriveComboBox1", {1, 0, 145, 19}},
                                           TPlace{"DirectoryListBox1", {1, 24, 145, 97}},
                                           TPlace{"FileListBox1", {0, 128, 145, 129}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayoutTest, TheWindowHasItsCaptionPlaceAndSize) {
    EXPECT_EQ(Form1->windowTitle(), "Canny edge detection");
    EXPECT_TRUE(Form1->isWindow());
    // frameGeometry takes in any window frame, unlike geometry, so the place and size are those of
    // the whole window.
    EXPECT_EQ(Form1->frameGeometry(), QRect(192, 114, 605, 530));
    EXPECT_EQ(Form1->objectName(), "Form1");
}

TEST_F(LayoutTest, ControlsAreCreatedInTheListedOrder) {
    // Later siblings are drawn over earlier ones: Image2 over Image1.
    std::vector<std::string> names;
    // children() lists direct children of every kind, so an extra helper object in the client area
    // would fail the comparison as well.
    for (const QObject* child : Form1->ClientArea()->children())
        names.push_back(child->objectName().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Image1", "Image2", "BitBtn1", "DriveComboBox1",
                                               "DirectoryListBox1", "FileListBox1"}));
}

TEST_F(LayoutTest, TheFocusStartsOnTheFolderListAndTabsInOrder) {
    EXPECT_EQ(Form1->focusWidget(), Form1->DirectoryListBox1);

    const std::vector<QWidget*> expected{Form1->BitBtn1, Form1->DriveComboBox1,
                                         Form1->DirectoryListBox1, Form1->FileListBox1};
    std::vector<QWidget*> order;
    // The focus chain is a ring that also holds widgets Tab does not stop at, hence the filter on
    // the policy. The walk starts just behind BitBtn1, so the button is met last, and it stops
    // after as many hits as there are controls in the list.
    for (QWidget* w = Form1->BitBtn1->nextInFocusChain(); order.size() < expected.size();
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w);
    EXPECT_EQ(order, (std::vector<QWidget*>{Form1->DriveComboBox1, Form1->DirectoryListBox1,
                                            Form1->FileListBox1, Form1->BitBtn1}));
    EXPECT_EQ(Form1->Image1->focusPolicy(), Qt::NoFocus);
}

TEST_F(LayoutTest, ControlsStayPutWhenTheWindowIsResized) {
    // Neither a layout nor an anchor may move the controls: the places after resizing are still
    // those of the description.
    Form1->resize(800, 700);
    EXPECT_EQ(Form1->Image1->geometry(), QRect(201, 8, 320, 240));
    EXPECT_EQ(Form1->FileListBox1->geometry(), QRect(0, 128, 145, 129));
}

} // namespace
