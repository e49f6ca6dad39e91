// Reading form descriptions, and the failures a wrong one gives at start-up.
#include "FormReader.h"

#include "FormFixture.h"
#include "FormLoader.h"

namespace {

using Platform::LoadForm;
using Platform::ReadFormText;
using Platform::TFormObject;
using Platform::TFormValue;

TEST(FormReaderTest, ReadsObjectsPropertiesAndValues) {
    const TFormObject form = ReadFormText("object Form1: TForm1\n"
                                          "  Left = -12\n"
                                          "  Caption = 'It''s a caption'\n"
                                          "  Font.Style = [fsBold, fsItalic]\n"
                                          "  Empty = []\n"
                                          "  Color = clBtnFace\n"
                                          "  object Image1: TImage\n"
                                          "    AutoSize = True\n"
                                          "  end\n"
                                          "end\n");
    EXPECT_EQ(form.Name, "Form1");
    EXPECT_EQ(form.ClassName, "TForm1");
    // AutoSize is not among the five: it belongs to the nested Image1. The check also guards the
    // indexing below.
    ASSERT_EQ(form.Properties.size(), 5u);
    EXPECT_EQ(form.Properties[0].Value.Kind, TFormValue::Integer);
    EXPECT_EQ(form.Properties[0].Value.Number, -12);
    EXPECT_EQ(form.Properties[1].Value.Text, "It's a caption");
    // The reader keeps a dotted name whole; finding the nested property is left to LoadForm.
    EXPECT_EQ(form.Properties[2].Name, "Font.Style");
    EXPECT_EQ(form.Properties[2].Value.Items, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_TRUE(form.Properties[3].Value.Items.empty());
    EXPECT_EQ(form.Properties[4].Value.Kind, TFormValue::Identifier);
    ASSERT_EQ(form.Children.size(), 1u);
    EXPECT_EQ(form.Children[0].ClassName, "TImage");
    EXPECT_EQ(form.Children[0].Properties[0].Value.Text, "True");
    EXPECT_EQ(form.Children[0].Line, 7);
}

struct TBadText {
    const char* Name;
    const char* Text;
    const char* Message;
};

// Reading needs no application or window, so this suite does without the form fixture.
class FormReaderFailureTest : public ::testing::TestWithParam<TBadText> {};

TEST_P(FormReaderFailureTest, NamesTheLineOfTheFault) {
    try {
        ReadFormText(GetParam().Text);
        // FAIL records the failure and returns without throwing, so the handler below does not see
        // it.
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FormReaderFailureTest,
    ::testing::Values(TBadText{"MissingEnd", "object Form1: TForm1\n  Left = 1\n",
                               "Form description, line 3: missing 'end' of Form1"},
                      TBadText{"MissingEquals", "object Form1: TForm1\n  Left 1\nend\n",
                               "Form description, line 2: expected '='"},
                      TBadText{"OpenText", "object Form1: TForm1\n  Caption = 'open\nend\n",
                               "Form description, line 2: unterminated text"},
                      TBadText{"BadNumber", "object Form1: TForm1\n  Left = 12px\nend\n",
                               "Form description, line 2: expected a whole number"},
                      TBadText{"Trailing", "object Form1: TForm1\nend\nend\n",
                               "Form description, line 3: text after the last end"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TBadForm {
    const char* Name;
    const char* Body; // inside "object Form1: TForm1 ... end"
    const char* Message;
};

class FormLoaderFailureTest : public TFormTest, public ::testing::WithParamInterface<TBadForm> {};

// A wrong description is a programming error that must stop the start.
TEST_P(FormLoaderFailureTest, RefusesWhatTheFormDoesNotHave) {
    Start();
    const std::string text = std::string("object Form1: TForm1\n") + GetParam().Body + "end\n";
    // A second form without an owner, apart from the Form1 that Start created. As a local it is
    // destroyed before TearDown ends the application.
    TForm1 form(nullptr);
    try {
        // The bodies are well formed, so reading succeeds and the refusal comes from LoadForm,
        // which still knows the line of each object and property.
        LoadForm(form, ReadFormText(text));
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormLoaderFailureTest,
    ::testing::Values(
        TBadForm{"UnknownProperty", "  Colour = clBtnFace\n",
                 "Form description, line 2: no property Form1.Colour"},
        TBadForm{"QtOwnProperty", "  enabled = True\n",
                 "Form description, line 2: no property Form1.enabled"},
        TBadForm{"UnknownNested", "  Font.Size = 8\n",
                 "Form description, line 2: no property Form1.Font.Size"},
        TBadForm{"WrongType", "  Left = 'left'\n",
                 "Form description, line 2: Form1.Left cannot take this value"},
        TBadForm{"UnknownColour", "  Color = clPurple\n",
                 "Form description, line 2: Form1.Color cannot take this value"},
        TBadForm{"UnknownClass", "  object Memo1: TMemo\n  end\n",
                 "Form description, line 2: unknown control class TMemo"},
        TBadForm{"UnpublishedControl", "  object Image9: TImage\n  end\n",
                 "Form description, line 2: the form publishes no control named Image9"},
        TBadForm{"WrongClass", "  object Image1: TBitBtn\n  end\n",
                 "Form description, line 2: Image1 is not a TBitBtn"},
        TBadForm{"UnknownHandler",
                 "  object BitBtn1: TBitBtn\n    OnClick = BitBtn1DblClick\n  end\n",
                 "Form description, line 3: the form has no handler BitBtn1DblClick"},
        TBadForm{"UnknownEvent", "  object Image1: TImage\n    OnClick = BitBtn1Click\n  end\n",
                 "Form description, line 3: no property Image1.OnClick"},
        TBadForm{"UnknownActiveControl", "  ActiveControl = ListBox1\n",
                 "Form description, line 2: no control named ListBox1"}),
    [](const auto& info) { return std::string(info.param.Name); });

class FormLoaderTest : public TFormTest {};

TEST_F(FormLoaderTest, RefusesADescriptionOfAnotherFormClass) {
    Start();
    TForm1 form(nullptr);
    // The description is well formed and empty, so only its name and class can be the reason for
    // the refusal. The message is left open here.
    EXPECT_THROW(LoadForm(form, ReadFormText("object Form2: TForm2\nend\n")), Exception);
}

} // namespace
