/*
 * Checks the component tree and its manager by writing small XML descriptions into a scratch
 * directory, loading them and comparing what happened with an expected log. A test component notes
 * its create, init, process and uninit calls in a shared log that the fixture switches on before a
 * test and off after it. Helper functions build the XML as text, so most loading tests are a
 * description, a load and checks on the tree, the captured debug output or written files. Other
 * tests build trees by hand to check statistics, destruction and streaming.
 */
#include "TarnBase/General/Runtime/Component.h"
#include "TarnBase/General/Runtime/ComponentManager.h"
#include "TarnBase/General/Runtime/IOAdapter.h"
#include "TarnBase/General/Runtime/ParameterList.h"

#include "TestSupport/ScratchDir.h"
#include "Platform/Win32/windows.h"
#include "TarnBase/Files/AsciiFilter.h"
#include "TarnBase/Files/MemoryFile.h"
#include "TarnBase/Resources/ResourceErrorReport.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> TLog;

// Points at the running fixture's log and is null outside one. The plain TEST at the end also
// creates and destroys a TLogComponent, and there Note must do nothing.
TLog* gLog = nullptr;

void Note(const std::string& text) {
    if (gLog) gLog->push_back(text);
}

// Logs what the manager asks of it; its parameters set its child passes
// ("Passes"), whether to stop after the first pass ("Break") and how often a
// parent processes it ("Count").
class TLogComponent : public TComponent {
public:
    static TRuntimeClass ClassTLogComponent;
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTLogComponent; }

    int32_t mValue = 0;
    int mClears = 0;
    int mInitStates = 0;

protected:
    void Create() override { Note("create " + Name()); }
    void Initialise() override {
        Note("init " + Name());
        TComponent::Initialise();
    }
    void Uninitialise() override {
        Note("uninit " + Name());
        TComponent::Uninitialise();
    }
    void Process() override { Note(Name()); }
    int GetChildProcessCount() override { return Param("Passes", 1); }
    bool BreakChildProcess() override { return Param("Break", 0) != 0; }
    int GetProcessCount() override { return Param("Count", 1); }
    void ClearState() override { ++mClears; }
    void InitState() override { ++mInitStates; }
    void StreamState(TIOAdapter& io) override { io.StreamInt(mValue, "Value"); }

private:
    std::string Name() const { return GetName().GetData(); }
    // Components without a parameter list get the fallback. With no config at all that means one
    // child pass, no early stop and one processing by the parent.
    int Param(const char* name, int fallback) const {
        return GetParameters() ? GetParameters()->GetIntegerParameter(name, fallback) : fallback;
    }
};

// The string is the type name that the XML from Component() carries, and the lambda is how an
// instance is made from it. Naming TComponent's runtime class as the base marks the class as a
// component.
TRuntimeClass TLogComponent::ClassTLogComponent("TLogComponent", TComponent::GetRuntimeClassStatic(),
                                                []() -> TRootObject* { return new TLogComponent; });

// A root object that is not a component.
class TPlainRootObject : public TRootObject {
public:
    static TRuntimeClass ClassTPlainRootObject;
    TRuntimeClass* GetRuntimeClass() const override { return &ClassTPlainRootObject; }
    TError ReadBinary(TFileObj&) override { return TError(0); }
    TError WriteBinary(TFileObj&) override { return TError(0); }
    TError ReadAscii(TAsciiInFilter&) override { return TError(0); }
    TError WriteAscii(TAsciiOutFilter&) override { return TError(0); }
};

TRuntimeClass TPlainRootObject::ClassTPlainRootObject("TPlainRootObject", TRootObject::GetRuntimeClassStatic(),
                                                      []() -> TRootObject* { return new TPlainRootObject; });

class ComponentManagerTest : public testing::Test {
protected:
    void SetUp() override {
        gLog = &mLog;
        mManager.UseDirectory(TString((mDir.Path() + "/").c_str()));
    }
    void TearDown() override {
        // Must run before the members go: mLog is destroyed ahead of mManager, so components still
        // alive then would write their uninit notes through a pointer to a dead log.
        mManager.UnloadRootComponents();
        gLog = nullptr;
    }
    void Write(const std::string& name, const std::string& body) {
        mDir.WriteFile(name, "<components group=\"test\">\n" + body + "</components>\n");
    }
    bool Load(const char* file) { return mManager.LoadRootComponents(TString(file)); }
    TLogComponent* Get(const char* name) { return static_cast<TLogComponent*>(mManager.GetComponent(TString(name))); }

    TScratchDir mDir;
    TComponentManager mManager;
    TLog mLog;
};

std::string Component(const std::string& name, const std::string& body = "") {
    return "<component name=\"" + name + "\" type=\"TLogComponent\">" + body + "</component>\n";
}

std::string Children(std::initializer_list<const char*> names) {
    std::string text = "<children>";
    for (const char* name : names) text += std::string("<child name=\"") + name + "\"/>";
    return text + "</children>";
}

std::string Active(std::initializer_list<const char*> names) {
    std::string text = "<process>";
    for (const char* name : names) text += std::string("<active name=\"") + name + "\"/>";
    return text + "</process>";
}

} // namespace

// --- Reports ---

TEST(TComponentReport, RecordingKeepsExtremesPerThousandValues) {
    TComponentReport fresh;
    // A fresh report must give something negligible next to the float limit. Zero leaves the
    // difference at the negative limit, whereas a leftover starting extreme of plus or minus the
    // limit would give 0 or minus infinity and fail.
    EXPECT_EQ(-3.4028235e38f, fresh.GetReportValue(TComponentReport::VALUE, false) - 3.4028235e38f + 0.0f);
    TComponentReport report(nullptr, TComponentReport::CALLS);
    report.RecordValue(5.0f);
    EXPECT_EQ(5.0f, report.GetValue(false));
    EXPECT_EQ(5.0f, report.GetTotalValue(false));
    EXPECT_EQ(1, report.GetCount());
    EXPECT_EQ(5.0f, report.GetAverageValue(false));

    TComponentReport many(nullptr, TComponentReport::CALLS);
    for (int i = 1; i <= 1000; ++i) many.RecordValue(static_cast<float>(i));
    // 1 + 2 + ... + 1000 = 1000 * 1001 / 2 = 500500. The partial sums are whole numbers below
    // 2^24, so adding in float loses nothing and an exact comparison holds.
    EXPECT_EQ(500500.0f, many.GetTotalValue(false));
    EXPECT_EQ(0.0f, many.GetMaxValue(false)); // only a recursive maximum is given
}

TEST(TComponentReport, NamesOfStatisticsAndReports) {
    // Each name is looked up in both sets. The table's 9 and 7 are what GetStatType and
    // GetReportType return for a name they do not know: "processtime" is a statistic but no
    // report, "Average" the reverse, and "nothing" is neither. The mixed spellings show that case
    // is ignored.
    struct TCase {
        const char* name;
        int stat;
        int report;
    } cases[] = {
        {"processtime", TComponentReport::PROCESSTIME, 7},
        {"Average", 9, TComponentReport::AVERAGE},
        {"CRITICALPATH", 9, TComponentReport::CRITICALPATH},
        {"Bad", TComponentReport::BAD, 7},
        {"nothing", 9, 7},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.stat, TComponentReport::GetStatType(TString(c.name))) << c.name;
        EXPECT_EQ(c.report, TComponentReport::GetReportType(TString(c.name))) << c.name;
    }
    EXPECT_STREQ("INITTIME", TComponentReport::GetStatTypeName(TComponentReport::INITTIME).GetData());
}

TEST_F(ComponentManagerTest, RollUpsOverTheSubtree) {
    // A small tree built by hand: root with an active child a and an inactive child b. The
    // inactive one tells apart the roll-ups that count active children from those that count the
    // whole subtree.
    TComponent* root = mManager.AddBlankComponent(TString("TLogComponent"), TString("root"), nullptr, true, nullptr);
    TComponent* a = mManager.AddBlankComponent(TString("TLogComponent"), TString("a"), root, true, nullptr);
    TComponent* b = mManager.AddBlankComponent(TString("TLogComponent"), TString("b"), root, false, nullptr);
    ASSERT_TRUE(root && a && b);

    // The average divides the subtree's total by the component's own count.
    root->GetReport(TComponentReport::SPECIFIC)->RecordValue(2.0f);
    a->GetReport(TComponentReport::SPECIFIC)->RecordValue(4.0f);
    a->GetReport(TComponentReport::SPECIFIC)->RecordValue(4.0f);
    // Subtree total 2 + 4 + 4 = 10, divided by root's own single record, gives 10; dividing by the
    // subtree's three records would give 3.33. Without the subtree it is 2 / 1 = 2.
    EXPECT_EQ(10.0f, root->GetReport(TComponentReport::SPECIFIC)->GetAverageValue(true));
    EXPECT_EQ(2.0f, root->GetReport(TComponentReport::SPECIFIC)->GetAverageValue(false));
    // Maxima add up over active children only.
    b->GetReport(TComponentReport::SPECIFIC)->RecordValue(100.0f);
    // Root's 2 plus a's 4 makes 6. b's 100 is left out because b is inactive, and b's own
    // recursive maximum is 0 for the same reason.
    EXPECT_EQ(6.0f, root->GetReport(TComponentReport::SPECIFIC)->GetMaxValue(true));
    EXPECT_EQ(0.0f, b->GetReport(TComponentReport::SPECIFIC)->GetMaxValue(true));

    // "all" and "any" roll-ups.
    for (TComponent* c : {root, a, b}) c->GetReport(TComponentReport::INIT)->RecordValue(1.0f);
    // INIT holds for the subtree when it holds for all of it. Unlike the maxima, the inactive b
    // counts: its later 0 turns root's 1 into 0.
    EXPECT_EQ(1.0f, root->GetReport(TComponentReport::INIT)->GetValue(true));
    b->GetReport(TComponentReport::INIT)->RecordValue(0.0f);
    EXPECT_EQ(0.0f, root->GetReport(TComponentReport::INIT)->GetValue(true));
    // BAD works the other way round: one bad descendant makes the recursive value 1, while root's
    // own value stays 0.
    a->GetReport(TComponentReport::BAD)->RecordValue(1.0f);
    EXPECT_EQ(1.0f, root->GetReport(TComponentReport::BAD)->GetValue(true));
    EXPECT_EQ(0.0f, root->GetReport(TComponentReport::BAD)->GetValue(false));

    TString text;
    TComponentReport::Report(text, root, TComponentReport::BAD, TComponentReport::VALUE, true);
    EXPECT_STREQ("true", text.GetData());
    // The total takes in the inactive b as well: 2 + 4 + 4 + 100 = 110.
    TComponentReport::Report(text, root, TComponentReport::SPECIFIC, TComponentReport::TOTAL, true);
    EXPECT_STREQ("110.000000", text.GetData());
    // From root the path goes on to b, whose 100 outweighs a's records; starting at a there is no
    // child to follow, so the path is a alone.
    TComponentReport::Report(text, root, TComponentReport::SPECIFIC, TComponentReport::CRITICALPATH, true);
    EXPECT_STREQ("root, b", text.GetData());
    TComponentReport::Report(text, a, TComponentReport::SPECIFIC, TComponentReport::CRITICALPATH, true);
    EXPECT_STREQ("a", text.GetData());
    TComponentReport::Report(text, a, TComponentReport::SPECIFIC, TComponentReport::REPORT, false);
    EXPECT_STREQ("Value: 4.000000, Total: 8.000000, Average: 4.000000", text.GetData());

    mManager.DestroyComponent(root);
}

// --- Loading and initialising ---

TEST_F(ComponentManagerTest, DependencyDeclaredLaterInitialisesFirst) {
    // The file and the child list name user before late, but user depends on late. Creation keeps
    // the written order; initialisation pulls late forward, between top and user.
    Write("main.xml", "<root/>" + Component("top", Children({"user", "late"}) + Active({"user", "late"})) +
                          Component("user", "<dependencies><depend name=\"late\"/></dependencies>"
                                            "<comment>uses late</comment>") +
                          Component("late"));
    ASSERT_TRUE(Load("main.xml"));
    EXPECT_EQ((TLog{"create top", "create user", "create late", "init top", "init late", "init user"}), mLog);
    EXPECT_EQ(mManager.GetComponent(TString("top")), mManager.GetRoot());
    EXPECT_STREQ("uses late", Get("user")->GetComment().GetData());
    EXPECT_STREQ("main.xml", Get("late")->GetPathData().GetData());
    EXPECT_EQ(3, mManager.CountComponents());
    // The index follows initialisation order, not creation order, by which late would be 2: top 0,
    // late 1, user 2.
    EXPECT_EQ(1, Get("late")->GetIndex());
    EXPECT_TRUE(Get("user")->IsActive());

    mLog.clear();
    mManager.UnloadRootComponents();
    // Teardown runs exactly backwards, so user is shut down while the component it depends on
    // still exists.
    EXPECT_EQ((TLog{"uninit user", "uninit late", "uninit top"}), mLog);
    EXPECT_EQ(nullptr, mManager.GetComponent(TString("late")));
    EXPECT_EQ(0, mManager.CountComponents());
}

TEST_F(ComponentManagerTest, SecondParentIsReportedAndRefused) {
    // Three mistakes in one description: c is claimed by p1 and p2, ghost is not declared, and
    // stranger is listed as active without existing. The load still succeeds; the first claim on c
    // stands and p2 ends up with no children.
    Write("main.xml", "<root/>" + Component("top", Children({"p1", "p2"})) + Component("p1", Children({"c"})) +
                          Component("p2", Children({"c", "ghost"}) + Active({"stranger"})) + Component("c"));
    TDebuggerOutputCapture capture;
    ASSERT_TRUE(Load("main.xml"));
    EXPECT_NE(std::string::npos, capture.mText.find("Component c has multiple parents: p1 and p2")) << capture.mText;
    EXPECT_NE(std::string::npos, capture.mText.find("Child component ghost not found"));
    EXPECT_NE(std::string::npos, capture.mText.find("Active component stranger not found"));
    EXPECT_NE(std::string::npos, capture.mText.find("main.xml line"));
    EXPECT_EQ(Get("c"), Get("p1")->GetChild(TString("c")));
    EXPECT_EQ(0, Get("p2")->GetNumChildren());
}

TEST_F(ComponentManagerTest, ClassesNamedByDataMustBeComponents) {
    // One name belongs to a registered class outside the TComponent family, the other to no class
    // at all. Neither yields a component, and the load goes on.
    Write("main.xml", "<root/>" + Component("top", Children({"odd", "none"})) +
                          "<component name=\"odd\" type=\"TPlainRootObject\"/>"
                          "<component name=\"none\" type=\"TNoSuchClass\"/>");
    TDebuggerOutputCapture capture;
    ASSERT_TRUE(Load("main.xml"));
    EXPECT_EQ(nullptr, mManager.GetComponent(TString("odd")));
    EXPECT_EQ(nullptr, mManager.GetComponent(TString("none")));
    EXPECT_NE(std::string::npos, capture.mText.find("type TPlainRootObject, which is not a component class"));
    EXPECT_EQ(nullptr, mManager.AddNewComponent(TString("TPlainRootObject"), TString("x"), Get("top"), true));
    EXPECT_EQ(0, Get("top")->GetNumChildren());
}

TEST_F(ComponentManagerTest, CyclesEndWithAnError) {
    // Three separate loops: the two files import each other, a and b depend on each other (with
    // top entering that loop through a), and b lists its ancestor top as a child. Loading must
    // report and break all three rather than recurse forever.
    Write("main.xml", "<preprocess><import file=\"other.xml\"/></preprocess><root/>" +
                          Component("top", Children({"a", "b"}) + "<dependencies><depend name=\"a\"/></dependencies>") +
                          Component("a", "<dependencies><depend name=\"b\"/></dependencies>") +
                          Component("b", Children({"top"}) + "<dependencies><depend name=\"a\"/></dependencies>"));
    mDir.WriteFile("other.xml", "<components><preprocess><import file=\"main.xml\"/></preprocess></components>");
    TDebuggerOutputCapture capture;
    ASSERT_TRUE(Load("main.xml"));
    EXPECT_NE(std::string::npos, capture.mText.find("Description file main.xml imports itself"));
    EXPECT_NE(std::string::npos, capture.mText.find("depends on itself"));
    EXPECT_NE(std::string::npos, capture.mText.find("cannot be a child of its own descendant"));
    EXPECT_TRUE(Get("a")->IsInitialised());
    EXPECT_TRUE(Get("b")->IsInitialised());
}

TEST_F(ComponentManagerTest, BrokenOrMissingFilesFail) {
    TDebuggerOutputCapture capture;
    EXPECT_FALSE(Load("missing.xml"));
    mDir.WriteFile("broken.xml", "<components><component name=\"x\"");
    EXPECT_FALSE(Load("broken.xml"));
    EXPECT_NE(std::string::npos, capture.mText.find("xml file format problem"));
    Write("rootless.xml", Component("alone"));
    EXPECT_FALSE(Load("rootless.xml"));
    EXPECT_NE(std::string::npos, capture.mText.find("No root component"));
    EXPECT_EQ(nullptr, mManager.GetComponent(TString("alone"))); // a failed load keeps nothing
}

// The same problems reach the resource error report, inside the load of the
// description file or of the component being initialised.
TEST_F(ComponentManagerTest, ProblemsGoToTheResourceErrorReport) {
    std::string prefix = mDir.Path() + "/";
    // Must come before the loads, since they write the rows. The prefix is the scratch directory,
    // where ResourceErrors.html is then read while the report is still open.
    InitResourceReport(nullptr, prefix.c_str());
    mDir.WriteFile("broken.xml", "<components><component name=\"x\"");
    EXPECT_FALSE(Load("broken.xml"));
    Write("main.xml", "<root/>" + Component("top", Children({"p1", "p2", "a", "b"})) +
                          Component("p1", Children({"c"})) + Component("p2", Children({"c"})) + Component("c") +
                          Component("a", "<dependencies><depend name=\"b\"/></dependencies>") +
                          Component("b", "<dependencies><depend name=\"a\"/></dependencies>"));
    EXPECT_TRUE(Load("main.xml"));
    std::string page = mDir.ReadFile("ResourceErrors.html");
    ShutdownResourceReport();
    auto row = [](const char* kind, const std::string& text, const std::string& stack) {
        return std::string("<td><b>") + kind + "</b></td>\r\n<td>\r\n<font class=err>" + text +
               "</font><br>\r\n<font class=st>" + stack;
    };
    EXPECT_NE(page.find(row("fatal", "xml file format problem", "- while loading " + prefix + "broken.xml (main)<br>")),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(row("error", "Component c has multiple parents: p1 and p2",
                            "- while loading " + prefix + "main.xml (main)<br>")),
              std::string::npos);
    // The stack is innermost first: top starts a, a needs b, and b needs a again, which is where
    // the loop is noticed. Component entries carry the bare file name, while the entries for file
    // loads carry the full path and (main).
    EXPECT_NE(page.find(row("error", "Component a depends on itself through its dependencies",
                            "- while loading main.xml (b)<br>\r\n- while loading main.xml (a)<br>\r\n"
                            "- while loading main.xml (top)<br>")),
              std::string::npos);
}

TEST_F(ComponentManagerTest, DefinesImportsAndParameters) {
    TParameterSubstituter table;
    // Set before the load, because the import name needs it: $PART.xml becomes part.xml. $N comes
    // from the description's own define, so Limit is written as $N and yields 7.
    table.SetSubstitution(TString("$PART"), TString("part"));
    mManager.SetParameterSubstituter(&table);
    Write("main.xml",
          "<preprocess><define name=\"$N\" value=\"7\"/><import file=\"$PART.xml\"/></preprocess>"
          "<root/>" +
              Component("top", Children({"imported"}) + "<config><parameter name=\"Limit\" value=\"$N\"/></config>"));
    Write("part.xml", Component("imported"));
    ASSERT_TRUE(Load("main.xml"));
    ASSERT_NE(nullptr, Get("imported"));
    EXPECT_STREQ("part.xml", Get("imported")->GetPathData().GetData());
    EXPECT_EQ(7, Get("top")->GetParameters()->GetIntegerParameter("Limit", 0));
}

// --- Processing ---

TEST_F(ComponentManagerTest, ProcessingPassesCountsAndActiveFlags) {
    // top asks for 3 child passes but Break ends them after the first, so a, with Count 2, runs
    // twice and not six times. All three children start active; b is switched off after loading
    // and must be missing from the log, where children come before their parent.
    Write("main.xml", "<root/>" +
                          Component("top", Children({"a", "b", "c"}) + Active({"a", "b", "c"}) +
                                               "<config><parameter name=\"Passes\" value=\"3\"/>"
                                               "<parameter name=\"Break\" value=\"1\"/></config>") +
                          Component("a", "<config><parameter name=\"Count\" value=\"2\"/></config>") + Component("b") +
                          Component("c"));
    ASSERT_TRUE(Load("main.xml"));
    mManager.SetComponentActive(Get("b"), false);
    mLog.clear();
    mManager.ProcessRoot();
    EXPECT_EQ((TLog{"a", "a", "c", "top"}), mLog);
    EXPECT_EQ(2, Get("a")->GetReport(TComponentReport::CALLS)->GetCount());
    // The first frame's times are read from the buffer not being filled.
    for (int i = 0; i < mManager.CountComponents(); ++i) EXPECT_EQ(0.0f, mManager.GetComponentProcessTime(i));

    TLibVector<TString> names;
    mManager.GetComponentNames(names);
    ASSERT_EQ(4u, names.size());
    EXPECT_STREQ("a", names[0].GetData());

    TDbgMsgPriority priority{};
    // The last argument limits the list to 2 of the four components. The line for a shows its two
    // calls of value 1 each: total 2, average 1.
    mManager.ReportStats(TString("Calls"), TComponentReport::CALLS, priority, 2);
    const std::string stats = mManager.GetLastStatsReport().GetData();
    EXPECT_EQ(0u, stats.find("Calls\n{\n  a - Value: 1.000000, Total: 2.000000, Average: 1.000000\n")) << stats;
    EXPECT_EQ(5, std::count(stats.begin(), stats.end(), '\n')); // title, braces, two lines
}

TEST_F(ComponentManagerTest, TreeTextAndDestructionOrder) {
    Write("main.xml", "<root/>" + Component("top", Children({"kid"}) + Active({"kid"})) + Component("kid"));
    ASSERT_TRUE(Load("main.xml"));
    TString reportFile((mDir.Path() + "/tree.txt").c_str());
    mManager.Report(reportFile);
    // No parent lists top as active, so it prints 0, while kid, listed by top, prints 1. One tab
    // is added per level.
    EXPECT_EQ("*** COMPONENT: top ***\nActive: 0\nInitialised: 1\nBad: 0\nActive component: kid\n"
              "\t*** COMPONENT: kid ***\n\tActive: 1\n\tInitialised: 1\n\tBad: 0\n",
              mDir.ReadFile("tree.txt"));

    // A blank component is never initialised by the manager but is destroyed
    // with its parent, last-initialised first.
    mManager.AddBlankComponent(TString("TLogComponent"), TString("blank"), Get("kid"), true, nullptr);
    mLog.clear();
    mManager.DestroyComponent(Get("kid"));
    EXPECT_EQ((TLog{"uninit blank", "uninit kid"}), mLog);
    EXPECT_EQ(0, Get("top")->GetNumChildren());
    EXPECT_EQ(1, mManager.CountComponents());
    EXPECT_EQ(0, Get("top")->GetIndex());
}

// --- State ---

TEST_F(ComponentManagerTest, StateRoundTripsInEveryFormAndSkipsUnknownComponents) {
    Write("main.xml", "<root/>" + Component("top", Children({"a", "b"})) + Component("a") + Component("b"));
    ASSERT_TRUE(Load("main.xml"));
    TString path((mDir.Path() + "/").c_str());
    // The values change with the form, for example 12 and 23 for form 1, so data left from an
    // earlier form cannot pass. Zeroing in between proves that the read restored them.
    for (int type : {0, 1, 2}) {
        Get("a")->mValue = 11 + type;
        Get("b")->mValue = 22 + type;
        ASSERT_TRUE(mManager.StreamState(path, type, true)) << type;
        Get("a")->mValue = 0;
        Get("b")->mValue = 0;
        ASSERT_TRUE(mManager.StreamState(path, type, false)) << type;
        EXPECT_EQ(11 + type, Get("a")->mValue) << type;
        EXPECT_EQ(22 + type, Get("b")->mValue) << type;
    }

    // Saved with "a"; read back without it: its block is skipped.
    Get("a")->mValue = 11;
    Get("b")->mValue = 22;
    ASSERT_TRUE(mManager.StreamState(path, 0, true));
    // b's data must still be found after the unknown block: had the skip ended at the wrong place,
    // 22 would not come back.
    mManager.DestroyComponent(Get("a"));
    Get("b")->mValue = 0;
    ASSERT_TRUE(mManager.StreamState(path, 0, false));
    EXPECT_EQ(22, Get("b")->mValue);

    // An unknown form fails, but a read still clears and restarts the state.
    int clears = Get("b")->mClears;
    EXPECT_FALSE(mManager.StreamState(path, 3, false));
    EXPECT_EQ(clears + 1, Get("b")->mClears);
    EXPECT_EQ(clears + 1, Get("b")->mInitStates);
}

// Runs without the fixture, so the component's notes vanish. The write succeeds until SetBad marks
// the file, and then both directions report failure.
TEST(TComponent, StreamingOperationsPassOnTheBadFlag) {
    TComponentManager manager;
    TComponent* c = manager.AddBlankComponent(TString("TLogComponent"), TString("c"), nullptr, false, nullptr);
    TNullFile file;
    file.Open();
    EXPECT_TRUE(c->WriteBinary(file));
    file.SetBad();
    EXPECT_FALSE(c->WriteBinary(file));
    EXPECT_FALSE(c->ReadBinary(file));
    manager.DestroyComponent(c);
}
