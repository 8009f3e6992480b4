// The receipt options' keywords as the raster job's options.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job_options.h"

namespace mtxapp {
namespace {

using rasterjob::CutMode;
using rasterjob::DrawerPin;
using rasterjob::DrawerPulse;

TEST(JobOptions, KeywordsSelectCutDrawerAndPin) {
    struct Case {
        const char *cut, *drawer, *pin;
        CutMode expectedCut;
        DrawerPulse expectedDrawer;
        DrawerPin expectedPin;
    };
    const std::vector<Case> cases{
        {"copy", "none", "pin-2", CutMode::EndOfJob, DrawerPulse::None, DrawerPin::Pin2},
        {"page", "before-job", "pin-5", CutMode::EndOfPage, DrawerPulse::BeforeJob, DrawerPin::Pin5},
        {"none", "after-job", "pin-2", CutMode::None, DrawerPulse::AfterJob, DrawerPin::Pin2},
        // Missing or unknown keywords keep the defaults.
        {"", "", "", CutMode::EndOfJob, DrawerPulse::None, DrawerPin::Pin2},
        {"sometimes", "always", "pin-9", CutMode::EndOfJob, DrawerPulse::None, DrawerPin::Pin2},
    };
    for (const Case &c : cases) {
        const rasterjob::PageOptions options = pageOptionsFromKeywords(c.cut, c.drawer, c.pin);
        EXPECT_EQ(options.cut, c.expectedCut) << c.cut;
        EXPECT_EQ(options.drawer, c.expectedDrawer) << c.drawer;
        EXPECT_EQ(options.pin, c.expectedPin) << c.pin;
        // A receipt is as long as what it prints.
        EXPECT_EQ(options.length, rasterjob::PageLength::Printed);
    }
}

// Each advertised keyword means something, and the first of each (the default the web
// interface starts from) is what a job without the attribute gets.
TEST(JobOptions, AdvertisedDefaultsAreWhatAJobWithoutThemGets) {
    const rasterjob::PageOptions none = pageOptionsFrom([](const char *) { return std::string_view(); });
    const rasterjob::PageOptions defaults = pageOptionsFrom([](const char *name) {
        for (const KeywordOption &option : receiptOptions()) {
            if (std::string_view(option.name) == name) return std::string_view(option.keywords.front());
        }
        return std::string_view();
    });
    EXPECT_EQ(defaults.cut, none.cut);
    EXPECT_EQ(defaults.drawer, none.drawer);
    EXPECT_EQ(defaults.pin, none.pin);
    ASSERT_EQ(receiptOptions().size(), 3u);
    for (const KeywordOption &option : receiptOptions()) EXPECT_GE(option.keywords.size(), 2u) << option.name;
}

// The standard finishings a job may carry instead of media-cut: a trim after pages or
// copies names its cut; none, other finishings and no value leave the cut to the default.
TEST(JobOptions, FinishingsNameTheCutTheyTrimAt) {
    struct Case {
        std::vector<int> finishings;
        std::string_view cut;
    };
    const Case cases[] = {
        {{60}, "page"}, {{62}, "copy"}, {{3, 62}, "copy"}, {{62, 60}, "page"},
        {{3}, ""},      {{}, ""},       {{4}, ""},         {{20}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cutOfFinishings(c.finishings), c.cut) << ::testing::PrintToString(c.finishings);
    }
    // Each trim advertised names a cut the printer makes.
    for (int value : supportedFinishings()) {
        if (value != 3) {
            EXPECT_NE(cutOfFinishings({value}), "") << value;
        }
    }
}

}  // namespace
}  // namespace mtxapp
