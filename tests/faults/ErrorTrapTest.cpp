/*
 * The error trap runs a piece of work as a step, and a fault raised inside ends that step, calls
 * the installed handler and lets the program go on with the next one. The tests watch this through
 * the result of step, through variables the steps change and through a journal written by the
 * handler. Trap and journal outlive a single test, so the fixture resets them.
 */
#include "ErrorTrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> journal;

void recordingHandler()
{
    // Notes the state seen from inside the handler; resumeNext on the next line ends it, so
    // handling() is false again after the step.
    journal.push_back(ErrorTrap::handling() ? "handler while handling" : "handler not handling");
    ErrorTrap::resumeNext();
}

class ErrorTrapTest : public testing::Test {
protected:
    void SetUp() override
    {
        ErrorTrap::reset();
        journal.clear();
    }
    void TearDown() override { ErrorTrap::reset(); }
};

TEST_F(ErrorTrapTest, FaultingStepStoresNothingAndTheNextStepRuns)
{
    ErrorTrap::install(recordingHandler);
    int target = 1;
    int later = 0;

    const bool first = ErrorTrap::step([&] { target = 2; });
    const bool second = ErrorTrap::step([&] {
        const int value = 40;
        // Leaves the lambda at once, so target keeps the 2 of the first step and the third step
        // stores 3.
        ErrorTrap::raise(FaultKind::overflow);
        target = value; // never reached: the store is skipped
    });
    const bool third = ErrorTrap::step([&] { later = target + 1; });

    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(third);
    EXPECT_EQ(target, 2);
    EXPECT_EQ(later, 3);
    EXPECT_EQ(journal, std::vector<std::string>{"handler while handling"});
    EXPECT_FALSE(ErrorTrap::handling());
}

TEST_F(ErrorTrapTest, EveryFaultRunsTheHandlerOnce)
{
    ErrorTrap::install(recordingHandler);
    for (const FaultKind kind : {FaultKind::overflow, FaultKind::divisionByZero, FaultKind::typeMismatch,
                                 FaultKind::illegalFunctionCall}) {
        ErrorTrap::step([kind] { ErrorTrap::raise(kind); });
    }
    // One entry for each of the four kinds: the handler stays installed after a fault and is ready
    // for the next.
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(ErrorTrapTest, WorkDoneEarlierInTheStepStaysDone)
{
    ErrorTrap::install(recordingHandler);
    std::string screen;
    ErrorTrap::step([&] {
        screen += "written";
        ErrorTrap::raise(FaultKind::illegalFunctionCall);
    });
    // A step is not undone: what ran before the fault remains, and just the rest is skipped.
    EXPECT_EQ(screen, "written");
}

TEST_F(ErrorTrapTest, ReinstallingKeepsOneHandler)
{
    ErrorTrap::install(recordingHandler);
    ErrorTrap::install(recordingHandler);
    ErrorTrap::step([] { ErrorTrap::raise(FaultKind::overflow); });
    // A second install replaces the handler instead of adding one, or the journal would hold two
    // entries.
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(ErrorTrapTest, WithoutHandlerAFaultOnlyEndsItsStep)
{
    int target = 1;
    // SetUp has reset the trap, so no handler is installed. The fault still stays inside step,
    // which reports it by returning false.
    EXPECT_FALSE(ErrorTrap::step([&] {
        ErrorTrap::raise(FaultKind::overflow);
        target = 2;
    }));
    EXPECT_EQ(target, 1);
    EXPECT_TRUE(journal.empty());
}

// Number and text depend on the kind alone, so this test needs neither the trap nor its fixture.
TEST(FaultKindTest, NumbersAndMessages)
{
    EXPECT_EQ(faultNumber(FaultKind::overflow), 6);
    EXPECT_EQ(faultNumber(FaultKind::divisionByZero), 11);
    EXPECT_EQ(faultNumber(FaultKind::typeMismatch), 13);
    EXPECT_EQ(faultNumber(FaultKind::illegalFunctionCall), 5);
    EXPECT_EQ(faultMessage(FaultKind::overflow), "Overflow");
    EXPECT_EQ(faultMessage(FaultKind::divisionByZero), "Division by zero");
    EXPECT_EQ(faultMessage(FaultKind::typeMismatch), "Type mismatch");
    EXPECT_EQ(faultMessage(FaultKind::illegalFunctionCall), "Illegal function call");
}

} // namespace
