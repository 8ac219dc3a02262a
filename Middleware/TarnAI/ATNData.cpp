/*
 * Loads object types and action networks from line-based text into one object store and looks them
 * up by name. LoadExtraData reads a file and LoadText hands its text to a TParser, which goes
 * through it once, building the current network and node as it goes. Node names are kept as
 * pending targets and resolved when the network ends, so a node may be named before it is
 * declared; slots and types must come before their use. A network enters the store only when it is
 * complete, and an error deletes the one being read.
 */
#include "Middleware/TarnAI/ATNData.h"

#include "Middleware/TarnAI/ATNNetwork.h"
#include "Middleware/TarnAI/ATNObject.h"
#include "Platform/Tracewell/Tracewell.h"
#include "TarnBase/General/Runtime/ParameterList.h"
#include "TarnBase/General/Runtime/RootHash.h"
#include "TarnBase/Resources/Resource.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

IMPLEMENT_RUNTIME_CLASS(TATNData, TComponent)

TATNData* TATNData::Loaded = nullptr;

namespace {

// The carriage return counts as blank because files are opened in binary mode, where lines ending
// in CR LF keep the CR after getline.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Splits "<a>:<b>" (b may be missing).
void SplitColon(const std::string& text, std::string& first, std::string& second) {
    // Only the first colon splits. "Guard : Actor" gives "Guard" and "Actor"; without a colon,
    // substr takes the whole text as the first part.
    size_t colon = text.find(':');
    first = Trim(text.substr(0, colon));
    second = colon == std::string::npos ? std::string() : Trim(text.substr(colon + 1));
}

// The arguments of an element line: words, "quoted names" kept whole.
bool SplitWords(const std::string& text, std::vector<std::string>& words) {
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            if (end == std::string::npos) return false;
            ++end;
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        }
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

// Accepts decimal text that is used up entirely and fits in 32 bits; "12x" and "2147483648" fail
// and leave value unchanged. Empty text is refused first, because strtoll would stop at its end
// and yield 0.
bool ParseInteger(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (*end || errno || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = int32_t(parsed);
    return true;
}

} // namespace

// Reads one file's lines into the data.
class TATNData::TParser {
public:
    TParser(TATNData& data, const char* fileName) : mData(data), mFileName(fileName ? fileName : "") {}

    bool Parse(const char* text) {
        std::istringstream lines(text ? text : "");
        std::string line;
        for (mLine = 1; std::getline(lines, line); ++mLine) {
            // The cut comes before any splitting into words, so a '#' inside quotes starts a
            // comment too.
            size_t hash = line.find('#');
            if (hash != std::string::npos) line.erase(hash);
            line = Trim(line);
            if (!line.empty()) ParseLine(line);
        }
        // The last network has no following Network line to end it, so it is completed here.
        FinishNetwork();
        return mGood;
    }

private:
    // A transition's target (or, for a null node, a thread's start) by name.
    struct TPendingTarget {
        int mLine;
        TATNNode* mFrom;
        int mTransition;
        std::string mNode;
    };

    // Checks go from entries valid anywhere, through those that need a network, to those that need
    // a node, so the code after each check can use mNetwork or mNode without testing it. Only the
    // first '=' splits: "When=Near @guard Is=2 -> Attack" has the key "When" and keeps "Is=2" in
    // its value.
    void ParseLine(const std::string& line) {
        size_t equals = line.find('=');
        std::string key = Trim(line.substr(0, equals));
        std::string value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
        if (key == "Type" && equals != std::string::npos) return AddType(value);
        if (key == "Network" && !value.empty()) return StartNetwork(value);
        if (!mNetwork) {
            // Lines of a dropped network are skipped without more errors.
            if (!mSkipping) Error("\"" + key + "\" outside a network");
            return;
        }
        if (key == "Slot") return AddSlot(value);
        if (key == "Thread") return AddTarget(nullptr, value);
        if (key == "Node" && !value.empty()) return AddNode(value);
        if (!mNode) return Error("\"" + key + "\" outside a node");
        if (key == "Suspend" && equals == std::string::npos) {
            mNode->mSuspend = true;
            return;
        }
        if (key == "Go") {
            // The transition is added first because AddTarget records the index of the last one.
            mNode->mTransitions.push_back(TATNTransition());
            return AddTarget(mNode, value);
        }
        if (key == "Effect") return AddEffect(value);
        if (key == "When") return AddTransition(value);
        Error("unknown entry \"" + key + "\"");
    }

    // The parent must already be loaded, from this text or an earlier one. A repeated type name is
    // not refused; FindType then returns the later type. An error here also drops a network being
    // read.
    void AddType(const std::string& value) {
        std::string name, parentName;
        SplitColon(value, name, parentName);
        TATNObjectType* parent = parentName.empty() ? nullptr : mData.FindType(parentName.c_str());
        if (name.empty()) return Error("a type needs a name");
        if (!parentName.empty() && !parent) return Error("unknown parent type \"" + parentName + "\"");
        mData.mObjects->AddObject(new TATNObjectType(name.c_str(), parent));
    }

    void StartNetwork(const std::string& name) {
        FinishNetwork();
        mNetwork = new TATNNetwork;
        mNetwork->SetName(name.c_str());
        // Cleared after FinishNetwork, because an error in the previous network sets it again. In
        // the other order, bad lines of the new network could go unreported.
        mSkipping = false;
    }

    void AddSlot(const std::string& value) {
        std::string name, typeName;
        SplitColon(value, name, typeName);
        TATNObjectType* type = typeName.empty() ? nullptr : mData.FindType(typeName.c_str());
        if (name.empty()) return Error("a slot needs a name");
        if (!typeName.empty() && !type) return Error("unknown type \"" + typeName + "\"");
        if (mNetwork->FindSlot(name.c_str()) >= 0) return Error("slot \"" + name + "\" is declared twice");
        mNetwork->AddSlot(name.c_str(), type);
    }

    // Makes the new node current, so the Effect, When, Go and Suspend lines that follow belong to
    // it.
    void AddNode(const std::string& name) {
        if (mNetwork->FindNode(name.c_str()) >= 0) return Error("node \"" + name + "\" is declared twice");
        mNode = mNetwork->AddNode(name.c_str());
    }

    // The target of the node's last transition; without a node, a thread's
    // start.
    void AddTarget(TATNNode* from, const std::string& node) {
        if (node.empty()) return Error("a node name is missing");
        // Keeps the transition's index and not its address, since later additions can move the
        // vector's elements. For a node's third transition the index is 2; a thread start has -1,
        // which is not used.
        mTargets.push_back({mLine, from, from ? int(from->mTransitions.size()) - 1 : -1, node});
    }

    void AddEffect(const std::string& value) {
        // MakeElement needs somewhere to put an Is= value. An effect accepts that argument, but
        // the number is discarded.
        float expected = 1.0f;
        if (auto* effect = dynamic_cast<TATNEffect*>(MakeElement(value, TATNEffect::GetRuntimeClassStatic(), expected)))
            mNode->mEffects.push_back(effect);
    }

    void AddTransition(const std::string& value) {
        // The last arrow is the separator, so an earlier "->" stays in the element's text.
        size_t arrow = value.rfind("->");
        if (arrow == std::string::npos) return Error("a transition needs \"-> <node>\"");
        TATNTransition transition;
        TRootObject* element =
            MakeElement(value.substr(0, arrow), TATNPercept::GetRuntimeClassStatic(), transition.mExpected);
        transition.mPercept = dynamic_cast<TATNPercept*>(element);
        // By now the error has been reported and the network deleted, so mNode is null and must
        // not be touched.
        if (!transition.mPercept) return;
        mNode->mTransitions.push_back(transition);
        AddTarget(mNode, Trim(value.substr(arrow + 2)));
    }

    // An element of the base's class with its arguments, or null (reported).
    TRootObject* MakeElement(const std::string& text, TRuntimeClass* base, float& expected) {
        std::vector<std::string> words;
        if (!SplitWords(text, words) || words.empty()) {
            Error("an element needs a class name (and closed quotes)");
            return nullptr;
        }
        TRuntimeClass* elementClass = TRuntimeClass::GetRuntimeClass(TString(words[0].c_str()));
        if (!elementClass || !elementClass->IsSubclass(base)) {
            Error("\"" + words[0] + "\" is not a known " + base->mName.GetData() + " class");
            return nullptr;
        }
        // Parameters and resources are numbered separately. In "Move 5 @guard 7" the parameters
        // are 5 at index 0 and 7 at index 1, and the slot of guard is resource 0.
        TATNMarshall parameters, resources;
        for (size_t i = 1; i < words.size(); ++i)
            if (!AddArgument(words[i], parameters, resources, expected)) return nullptr;
        // Created only after all the arguments have parsed, so a bad argument leaves no element to
        // delete.
        auto* element = dynamic_cast<TATNCompoundedElement*>(elementClass->CreateObject());
        if (!element) {
            Error("\"" + words[0] + "\" cannot be created");
            return nullptr;
        }
        // The counter belongs to the data and not to the parser, so IDs go on across files. They
        // start at 1 because a thread cursor uses 0 for no current element.
        element->SetElementID(mData.mNextElementID++);
        element->GetParameters() = parameters;
        element->GetResources() = resources;
        return element;
    }

    // Forms are tried from the most specific to the plain integer, and a word that fits none is
    // reported: "$-1" fails the sign test and "1.5" is no integer. After false the caller must
    // stop, because Error has deleted the network that the next @ argument would search.
    bool AddArgument(const std::string& word, TATNMarshall& parameters, TATNMarshall& resources, float& expected) {
        int32_t value = 0;
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
            parameters.Add(TATNMarshall::Value, int32_t(TResource::StrToID(word.substr(1, word.size() - 2).c_str())));
            return true;
        }
        if (word[0] == '$' && ParseInteger(word.substr(1), value) && value >= 0) {
            parameters.Add(TATNMarshall::StartInteger, value);
            return true;
        }
        if (word[0] == '@') {
            int slot = mNetwork->FindSlot(word.substr(1).c_str());
            if (slot < 0)
                Error("no slot \"" + word.substr(1) + "\" in network \"" + mNetwork->GetName().GetData() + "\"");
            resources.Add(TATNMarshall::Slot, slot);
            return slot >= 0;
        }
        if (word.compare(0, 3, "Is=") == 0) {
            char* end = nullptr;
            expected = std::strtof(word.c_str() + 3, &end);
            // Requires at least one character read and nothing left over, so "Is=" and "Is=2x" are
            // both reported.
            if (end != word.c_str() + 3 && !*end) return true;
        } else if (ParseInteger(word, value)) {
            parameters.Add(TATNMarshall::Value, value);
            return true;
        }
        Error("bad argument \"" + word + "\"");
        return false;
    }

    // Resolves the pending targets, then hands the network to the store. Called at the next
    // Network line and at the end of the text; without a current network it does nothing.
    void FinishNetwork() {
        if (!mNetwork) return;
        const int line = mLine;
        for (const TPendingTarget& target : mTargets) {
            int node = mNetwork->FindNode(target.mNode.c_str());
            if (node < 0) {
                // Points the message at the line that named the node, which may be far above; the
                // running line number is put back after the loop.
                mLine = target.mLine;
                Error("no node \"" + target.mNode + "\" in network \"" + mNetwork->GetName().GetData() + "\"");
                // Error has just cleared mTargets, the list this loop walks, so the loop must end
                // here.
                break;
            }
            if (target.mFrom)
                target.mFrom->mTransitions[size_t(target.mTransition)].mTarget = node;
            else
                mNetwork->GetThreadStarts().push_back(node);
        }
        mLine = line;
        // mNetwork is tested again at each step because an error, in the loop or on this line,
        // sets it to null.
        if (mNetwork && mNetwork->GetNumNodes() == 0) Error("network has no node");
        if (mNetwork) mData.mObjects->AddObject(mNetwork);
        mNetwork = nullptr;
        mNode = nullptr;
        mTargets.clear();
    }

    // Reports the line and drops the network being read.
    void Error(const std::string& what) {
        TString message;
        message.SPrintf("Error in %s at line %d: %s", mFileName.c_str(), mLine, what.c_str());
        TracewellDebugPrintf("%s\n", message.GetData());
        mData.mErrors.push_back(message);
        mGood = false;
        if (!mNetwork) return;
        mNetwork->Delete();
        mNetwork = nullptr;
        mNode = nullptr;
        mTargets.clear();
        mSkipping = true;
    }

    TATNData& mData;
    std::string mFileName;
    int mLine = 0;
    bool mGood = true;
    bool mSkipping = false;
    TATNNetwork* mNetwork = nullptr;
    TATNNode* mNode = nullptr;
    // Node names are resolved when the network is complete.
    std::vector<TPendingTarget> mTargets;
};

TATNData::TATNData() : mObjects(new TRootHash) {}

TATNData::~TATNData() {
    if (Loaded == this) Loaded = nullptr;
    delete mObjects;
}

// The order matters: slots look up their types while the networks load, so the type file comes
// first. A missing parameter is skipped, and a failed load stops neither the other file nor the
// registration in Loaded.
void TATNData::Initialise() {
    if (TParameterList* parameters = GetParameters()) {
        for (const char* name : {"ATNResourcesPath", "ATNDataPath"})
            if (const TString* path = parameters->GetParameter(TString(name))) LoadExtraData(*path);
    }
    Loaded = this;
}

void TATNData::Uninitialise() {
    // Data initialised later may have taken over Loaded, and that stays registered.
    if (Loaded == this) Loaded = nullptr;
    mObjects->DeleteAll();
}

bool TATNData::LoadExtraData(const TString& path) {
    std::ifstream file(path.GetData(), std::ios::binary);
    if (!file) {
        TString message;
        message.SPrintf("Error in %s at line 0: the file cannot be read", path.GetData());
        TracewellDebugPrintf("%s\n", message.GetData());
        mErrors.push_back(message);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return LoadText(text.str().c_str(), path.GetData());
}

bool TATNData::LoadText(const char* text, const char* fileName) { return TParser(*this, fileName).Parse(text); }

// Appends to out without clearing it. IDs without an object are passed over.
void TATNData::CollectObjectsWithinType(TRuntimeClass* runtimeClass, TLibVector<TRootObject*>& out) {
    // Objects in the order they were loaded (their IDs).
    for (int id = 0; id < mObjects->GetIDCount(); ++id)
        if (TRootObject* object = mObjects->GetObject(id))
            if (object->GetRuntimeClass()->IsSubclass(runtimeClass)) out.push_back(object);
}

TRootObject* TATNData::GetObject(int id) { return mObjects->GetObject(id); }

TATNNetwork* TATNData::FindNetwork(const TString& name) {
    TLibVector<TRootObject*> networks;
    CollectObjectsWithinType(TATNNetwork::GetRuntimeClassStatic(), networks);
    // Searches backwards so that the latest load wins: with A, B and A loaded in that order, A
    // gives the third. The casts rely on the class filter of CollectObjectsWithinType.
    for (size_t i = networks.size(); i-- > 0;)
        if (static_cast<TATNNetwork*>(networks[i])->GetName() == name) return static_cast<TATNNetwork*>(networks[i]);
    return nullptr;
}

// Works as FindNetwork does, so a type loaded later hides an earlier one of the same name for
// lookups made from then on.
TATNObjectType* TATNData::FindType(const TString& name) {
    TLibVector<TRootObject*> types;
    CollectObjectsWithinType(TATNObjectType::GetRuntimeClassStatic(), types);
    for (size_t i = types.size(); i-- > 0;)
        if (static_cast<TATNObjectType*>(types[i])->GetName() == name) return static_cast<TATNObjectType*>(types[i]);
    return nullptr;
}
