// A record written through the typed front: the same bytes as
// the filter's own << and SPrintf, in the same order, however long; but a
// float whose six decimals would not read back to it gets the digits it
// needs.
#include "DravexGame/System/RecordText.h"
#include "DravexGame/Tests/EntityTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <climits>
#include <string>

using enttest::TTextSink;

namespace {

TEST(RecordTextTest, ValuesAreWrittenAsTheFilterWritesThem) {
    struct Float {
        float value;
        const char* text; // null: as the filter writes it ("%f")
    };
    const Float floats[] = {{0.0f, nullptr},     {-0.0f, nullptr},          {1.5f, nullptr},        {-2.25f, nullptr},
                            {0.1f, nullptr},     {1e-7f, "1.00000001e-07"}, {123456.789f, nullptr}, {FLT_MAX, nullptr},
                            {-FLT_MAX, nullptr}, {3.0000005f, "3.00000048"}};
    const int ints[] = {0, -1, INT_MIN, INT_MAX, 42};
    const unsigned unsigneds[] = {0u, 7u, UINT_MAX};
    TTextSink expected, gathered;
    {
        TRecordText text(gathered.Filter());
        for (const auto& [value, exact] : floats) {
            expected.Filter() << "F=";
            if (exact)
                expected.Filter() << exact;
            else
                expected.Filter() << value;
            expected.Filter() << "\n";
            expected.Filter().SPrintf("D=%f\n", double(value) * 3.0);
            text << "F=" << value << '\n';
            text << "D=";
            text.Fixed(double(value) * 3.0) << '\n';
        }
        for (int value : ints) {
            expected.Filter().SPrintf("I=%d,", value);
            text << "I=" << value << ',';
        }
        for (unsigned value : unsigneds) {
            expected.Filter() << "U=" << value << "\n";
            text << "U=" << value << '\n';
        }
        for (int64_t value : {int64_t(0), int64_t(-5), int64_t(1) << 40, INT64_MIN, INT64_MAX}) {
            expected.Filter().SPrintf("L=%" PRId64 "\n", value);
            text << "L=";
            text.Int64(value) << '\n';
        }
    }
    EXPECT_EQ(gathered.Text(), expected.Text());
}

TEST(RecordTextTest, LongTextKeepsItsOrderWithTheFilterAroundIt) {
    const std::string longLine(5000, 'x');
    TTextSink expected, gathered;
    for (TTextSink* sink : {&expected, &gathered}) sink->Filter() << "before\n";
    {
        TRecordText text(gathered.Filter());
        for (int i = 0; i < 400; ++i) {
            expected.Filter() << "Value=" << i << "," << ExactFloatText(float(i) / 7.0f).text << "\n";
            text << "Value=" << i << ',' << float(i) / 7.0f << '\n';
        }
        expected.Filter() << longLine.c_str() << "\n";
        text << longLine.c_str() << '\n';
        expected.Filter() << "between\n";
        gathered.Filter() << "between\n";
        expected.Filter() << "Last=" << FLT_MAX << "\n";
        text << "Last=" << FLT_MAX << '\n';
    }
    for (TTextSink* sink : {&expected, &gathered}) sink->Filter() << "after\n";
    EXPECT_EQ(gathered.Text(), expected.Text());
}

} // namespace
