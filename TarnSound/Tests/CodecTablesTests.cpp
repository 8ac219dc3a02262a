// The compiled codec tables against the table files they were generated
// from, and the tables the masking model builds by formula against the rows
// its definition gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TarnSound/SubBand/CodecTables.h"
#include "TarnSound/SubBand/PsychoModel.h"
#include "TarnSound/SubBand/Synthesis.h"

namespace {

// The numbers of each row of a table file; the test is skipped when the
// shared table folder is not beside the repository.
class CodecTableFiles : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("DRAVEX_SOURCE_DIR");
        if (!source) GTEST_SKIP() << "DRAVEX_SOURCE_DIR is not set";
        mDir = std::filesystem::path(source) / ".." / "shared" / "data" / "mpeg-audio-tables";
        if (!std::filesystem::is_directory(mDir)) GTEST_SKIP() << "no table folder at " << mDir;
    }
    std::vector<std::vector<double>> Rows(const char* name) const {
        std::ifstream in(mDir / name);
        EXPECT_TRUE(in) << name;
        std::vector<std::vector<double>> rows;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::vector<double> row;
            std::string field;
            while (fields >> field) row.push_back(std::strtod(field.c_str(), nullptr));
            rows.push_back(row);
        }
        return rows;
    }
    std::filesystem::path mDir;
};

TEST_F(CodecTableFiles, CompiledTablesHoldTheFilesNumbers) {
    const auto scale = Rows("B1_scalefactors.txt");
    ASSERT_EQ(scale.size(), 63u);
    for (size_t i = 0; i < scale.size(); ++i) EXPECT_EQ(kScaleFactorTable[i], scale[i][1]) << i;

    const auto window = Rows("C1_analysis_window_C.txt");
    ASSERT_EQ(window.size(), 512u);
    for (size_t i = 0; i < window.size(); ++i) EXPECT_EQ(kAnalysisWindow[i], window[i][1]) << i;

    const auto patterns = Rows("C4_layer2_scalefactor_transmission_patterns.txt");
    ASSERT_EQ(patterns.size(), 25u);
    for (const auto& row : patterns)
        EXPECT_EQ(kScaleFactorPatterns[5 * (int(row[0]) - 1) + int(row[1]) - 1], int(row[2]));

    const auto snr = Rows("C5_layer2_snr.txt");
    ASSERT_EQ(snr.size(), 18u);
    for (size_t i = 0; i < snr.size(); ++i) {
        EXPECT_EQ(kQuantiserSnr[i].mSteps, int(snr[i][0]));
        EXPECT_EQ(kQuantiserSnr[i].mValue, snr[i][1]);
    }

    const auto coefficients = Rows("C6_layer2_quantisation_coefficients.txt");
    ASSERT_EQ(coefficients.size(), 17u);
    for (size_t i = 0; i < coefficients.size(); ++i) {
        EXPECT_EQ(kQuantiserCoefficients[i].mSteps, int(coefficients[i][0]));
        EXPECT_EQ(kQuantiserCoefficients[i].mA, coefficients[i][1]);
        EXPECT_EQ(kQuantiserCoefficients[i].mB, coefficients[i][2]);
    }

    const auto quiet = Rows("D_model2_absthr_44100.txt");
    ASSERT_EQ(quiet.size(), 513u);
    for (size_t i = 0; i < quiet.size(); ++i) EXPECT_EQ(kQuietThreshold44100[i], quiet[i][1]) << i;
}

TEST_F(CodecTableFiles, ModelPartitionsMatchTheReferenceTable) {
    const auto reference = Rows("D_model2_partitions_44100.txt");
    ASSERT_EQ(reference.size(), 63u);
    TPsychoModel model;
    ASSERT_EQ(model.GetPartitionCount(), 63);
    // The reference stops at line 464; this model's last partition takes
    // every line to 512.
    int lines = 0;
    for (int p = 0; p < 63; ++p) lines += model.GetLineCount(p);
    EXPECT_EQ(lines, 513);
    EXPECT_EQ(model.GetPartitionOfLine(512), 62);
    EXPECT_NEAR(model.GetPartitionBark(62), 24.6, 0.1);
    for (int p = 0; p < 63; ++p) {
        if (p < 62) {
            EXPECT_EQ(model.GetLineCount(p), int(reference[size_t(p)][1])) << p;
        }
        // The reference's Bark values come from another mapping of frequency
        // to Bark; the two agree to a fraction of a partition.
        EXPECT_NEAR(model.GetPartitionBark(p), reference[size_t(p)][5], 0.2) << p;
    }
}

TEST(CodecTables, AnalysisWindowIsTheSynthesisWindowOver32) {
    const float* d = GetSynthesisWindow();
    for (int i = 0; i < 512; ++i) EXPECT_NEAR(kAnalysisWindow[i] * 32.0, d[i], 2e-8) << i;
}

TEST(CodecTables, QuietThresholdsKeepTheirKnownRows) {
    // The decade table, 40 steps a decade from 10 Hz.
    const double* table = GetQuietDecadeTable();
    const struct {
        int index;
        double db;
    } rows[] = {{0, 96.69}, {1, 96.69},  {2, 96.26}, {3, 95.12},   {4, 93.53},
                {5, 91.13}, {40, 26.58}, {79, 3.22}, {103, -5.35}, {139, 72.6}};
    for (const auto& row : rows) EXPECT_NEAR(table[row.index], row.db, 1e-9) << row.index;
    for (int i = 0; i < 140; ++i) EXPECT_GE(table[i], -5.35) << i;
    for (int i = 1; i <= 103; ++i) EXPECT_LE(table[i], table[i - 1]) << i;
    for (int i = 104; i < 140; ++i) EXPECT_GE(table[i], table[i - 1]) << i;
    EXPECT_NEAR(QuietThresholdDecadeDb(100.0), 26.58, 1e-9);
    EXPECT_NEAR(QuietThresholdDecadeDb(5.0), 96.69, 1e-9);

    // The formula, and the built-in table in dB at the rows its definition lists.
    EXPECT_NEAR(QuietThresholdFormulaDb(1000.0), 3.427, 0.001);
    EXPECT_NEAR(QuietThresholdFormulaDb(1.0), QuietThresholdFormulaDb(10.0), 1e-12);
    const struct {
        int line;
        double db;
    } lines[] = {{1, 67.71},  {5, 52.56},   {23, 45.09},  {70, 37.06},
                 {93, 38.65}, {139, 43.95}, {232, 53.81}, {325, 82.08}};
    for (const auto& l : lines) EXPECT_NEAR(10.0 * std::log10(kQuietThreshold44100[l.line]), l.db, 0.005) << l.line;
}

} // namespace
