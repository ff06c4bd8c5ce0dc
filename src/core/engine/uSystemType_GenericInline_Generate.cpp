// The in-line bitting generator: the hierarchy follows from the key-lock matrix, and every key
// still open for coding gets cuts progressed from its master's, checked against the cut rules,
// the master key rule, uniqueness and phantom keying.
#include "core/common/uProgress.h"
#include "core/common/uTumbralException.h"
#include "core/engine/uSystemType_GenericInline.h"
#include "core/shell/uGlobal.h"
#include "core/storage/uTumbralFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Raised deep inside the coding when a family cannot be coded; the strategy loop catches it.
struct TOutOfCodes
{};

// Maps a cut depth to its bit in a shear-line mask. Depths outside 0..31 give 0, so such a cut
// adds no bit: Bit(3) is 8, Bit(40) is 0.
inline uint64_t Bit(int index)
{
    return (index >= 0 && index < 32) ? (uint64_t{1} << index) : 0;
}

// A snapshot of the key fields a run may overwrite, so restore can put back cuts, version and
// changed flag exactly.
struct TKeyState
{
    PKey key;
    std::string cuts;
    int64_t version;
    bool changed;
};

// The same snapshot for a lock's pinning, version and changed flag.
struct TLockState
{
    PLock lock;
    std::string pinning;
    int64_t version;
    bool changed;
};

// Monotonic seconds, used only for differences, so a change of the wall clock cannot stall or rush
// the event processing in CheckCancel.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Snapshots every key and lock, then tries the strategies Default, LimitParents and RestartCoding
// in turn. Each one starts from the restored snapshot, and the first that codes every family
// without throwing TOutOfCodes has its results stored. Any exception, including an abort raised by
// CheckCancel, restores the snapshot, clears the caches and is rethrown.
void TSystemType_GenericInline::Generate()
{
    SaveSettings();
    m_cancel = false;
    // The handler only sets a flag; the run notices it at its next CheckCancel, which throws
    // TAbortException.
    GlobalProgress().SetAbortHandler([this]() { m_cancel = true; });
    m_lastEvents = SteadySeconds();
    Busy = true;
    CandidatesTried = 0;

    // Whatever happens, memory is left as it was unless a run succeeded and was stored.
    std::vector<TKeyState> keys;
    std::vector<TLockState> locks;
    for (PKey k : m_file.KeysById())
        keys.push_back({k, k->key_cuts, k->key_version, k->changed});
    for (PLock l : m_file.LocksById())
        locks.push_back({l, l->lock_pinning, l->lock_version, l->changed});
    // Runs before every strategy, so each attempt starts from the stored cuts and pinning rather
    // than from what a failed attempt left, and runs again on any failure.
    auto restore = [&]() {
        for (auto& s : keys) {
            s.key->key_cuts = s.cuts;
            s.key->key_version = s.version;
            s.key->changed = s.changed;
        }
        for (auto& s : locks) {
            s.lock->lock_pinning = s.pinning;
            s.lock->lock_version = s.version;
            s.lock->changed = s.changed;
        }
    };
    // Runs on success and on failure alike. It empties every per-run cache, detaches the abort
    // handler and leaves Strategy at Default for the next call.
    auto finish = [this]() {
        Busy = false;
        Strategy = TStrategy::st_Default;
        m_nodes.clear();
        m_byLockCount.clear();
        m_byCuts.clear();
        m_lockShearLines.clear();
        m_keyLockPositions.clear();
        m_coded.clear();
        m_cutsInUse.clear();
        m_openings.reset();
        GlobalProgress().SetAbortHandler(nullptr);
    };

    try {
        // The top master cuts are validated before anything is changed, so an invalid master key
        // fails with memory untouched.
        if (!ValidateCuts(TopMasterCuts, true))
            throw TTumbralException("Error_InvalidMasterKey", {DisplayOrder(MasterKey)});
        SetCylinderOrder(CylinderOrderText());
        m_useIndex = OpeningIndexApplies();
        m_skipping = SkipInvalidCombinations && SkippingApplies();
        m_cancelTicks = 0;
        // Must run before any coding: DeadPosition reads m_otherCutAllowed and treats a size
        // mismatch as nothing to skip.
        PrepareSkipping();
        bool done = false;
        // Only TOutOfCodes moves on to the next strategy. Any other exception leaves the loop and
        // reaches the outer catch.
        for (TStrategy s :
             {TStrategy::st_Default, TStrategy::st_LimitParents, TStrategy::st_RestartCoding}) {
            Strategy = s;
            restore();
            try {
                RunGeneration();
                done = true;
                break;
            } catch (const TOutOfCodes&) {
                // Try again with the next strategy.
            }
        }
        if (!done)
            throw TTumbralException("Error_AllCodesUsed");
        // Results reach the file only after a strategy succeeded. If storing throws, the outer
        // catch still restores memory.
        StoreResults();
    } catch (...) {
        restore();
        finish();
        throw;
    }
    finish();
}

// Called for every candidate and every skip. Events are processed at most about once a second, and
// a pending abort becomes TAbortException here, at a point where the run can unwind.
void TSystemType_GenericInline::CheckCancel()
{
    // The clock is read once per 1,024 candidates: reading it costs more than a candidate.
    if ((++m_cancelTicks & 1023) == 0) {
        double now = SteadySeconds();
        if (now - m_lastEvents >= 1.0) {
            m_lastEvents = now;
            GlobalProgress().ProcessEvents();
        }
    }
    if (m_cancel)
        throw TAbortException();
}

void TSystemType_GenericInline::BuildNodes()
{
    const auto& keys = m_file.KeysById();
    const auto& links = m_file.KeyLocksByKey();
    m_nodes.assign(keys.size(), RCuts());
    for (size_t i = 0; i < keys.size(); ++i) {
        RCuts& n = m_nodes[i];
        n.key = keys[i];
        if (n.key->key_version != 0)
            n.cuts = StringToCuts(n.key->key_cuts);
        int first = m_file.FirstKeyLockOfKey(n.key->key_id);
        if (first >= 0) {
            int last = first;
            // The run ends at the first link of another key, so KeyLocksByKey must keep each key's
            // links together.
            while (last + 1 < static_cast<int>(links.size())
                   && links[last + 1]->key_id == n.key->key_id)
                ++last;
            n.first = first;
            n.last = last;
            n.lockCount = last - first + 1;
        } else {
            n.first = 0;
            n.last = -1;
            n.lockCount = 0;
        }
    }
    m_byLockCount.clear();
    for (auto& n : m_nodes)
        m_byLockCount.push_back(&n);
    // Ascending lock count, with ties going to the higher key_order first. A master always has
    // more locks than its children, so it comes after them in this order.
    std::stable_sort(
        m_byLockCount.begin(), m_byLockCount.end(), [](const RCuts* a, const RCuts* b) {
            if (a->lockCount != b->lockCount)
                return a->lockCount < b->lockCount;
            return a->key->key_order > b->key->key_order;
        });

    // Lock positions of every link, for the shear-line cache.
    const auto& locksById = m_file.LocksById();
    m_keyLockPositions.assign(links.size(), -1);
    for (size_t i = 0; i < links.size(); ++i) {
        // LocksById must be sorted by lock_id for this search. A link whose lock is not found
        // keeps position -1 and is skipped by the shear-line code.
        auto it = std::lower_bound(locksById.begin(),
                                   locksById.end(),
                                   links[i]->lock_id,
                                   [](const RLock* l, int64_t id) { return l->lock_id < id; });
        if (it != locksById.end() && (*it)->lock_id == links[i]->lock_id)
            m_keyLockPositions[i] = static_cast<int>(it - locksById.begin());
    }
}

// Gives each key with locks a master from the keys sharing its first lock, optionally caps the
// depth under the non-default strategies, then builds the children lists. It relies on BuildNodes
// having filled m_nodes, the link ranges and m_byLockCount.
void TSystemType_GenericInline::BuildHierarchy()
{
    const auto& links = m_file.KeyLocksByKey();
    const auto& byLock = m_file.KeyLocksByLock();
    auto lockOf = [&](int i) { return links[static_cast<size_t>(i)]->lock_id; };
    // True when every lock of a is also a lock of b. The search start j only moves forward, so
    // each lock of a costs one binary search over what is left of b's range.
    auto isSubset = [&](const RCuts& a, const RCuts& b) {
        int j = b.first;
        for (int i = a.first; i <= a.last; ++i) {
            int64_t lock = lockOf(i);
            // Both ranges are sorted by lock id; a master's range may be far longer.
            int low = j, high = b.last + 1;
            while (low < high) {
                int mid = low + (high - low) / 2;
                if (lockOf(mid) < lock)
                    low = mid + 1;
                else
                    high = mid;
            }
            j = low;
            if (j > b.last || lockOf(j) != lock)
                return false;
        }
        return true;
    };
    // The arguments are the child's version a and the master's version b. The pair passes when
    // they are equal, when the child is unreleased (a <= 0), or when the master is released and
    // older (0 < b < a). For example a=3, b=2 passes, while a=2, b=3 and a=3, b=0 fail.
    auto releaseRule = [](int64_t a, int64_t b) { return a == b || a <= 0 || (b != 0 && b < a); };
    // Binary-searches m_nodes by key id, which needs KeysById in ascending id. An unknown id gives
    // nullptr.
    auto nodeOf = [&](int64_t keyId) -> RCuts* {
        auto it =
            std::lower_bound(m_nodes.begin(), m_nodes.end(), keyId, [](const RCuts& n, int64_t id) {
                return n.key->key_id < id;
            });
        return it != m_nodes.end() && it->key->key_id == keyId ? &*it : nullptr;
    };

    // A key's master is the first key after it in lock-count order that has more locks, all of
    // its locks, and a version the release rule allows (one with the same lock set is a sibling).
    // Such a key is on the key's first lock, so only the keys on that lock are looked at.
    std::vector<size_t> rank(m_nodes.size());
    // rank[i] is node i's position in m_byLockCount. Among possible masters the lowest rank wins,
    // which means the fewest locks and then the highest key_order.
    for (size_t i = 0; i < m_byLockCount.size(); ++i)
        rank[static_cast<size_t>(m_byLockCount[i] - m_nodes.data())] = i;
    for (RCuts* a : m_byLockCount) {
        // Lockless keys get no master here; RunGeneration hangs them under the top.
        if (a->lockCount <= 0)
            continue;
        int64_t firstLock = lockOf(a->first);
        RCuts* best = nullptr;
        int from = m_file.FirstKeyLockOfLock(firstLock);
        // When the first lock has no entry (from < 0), the loop starts at the end and the key gets
        // no master.
        for (size_t i = from < 0 ? byLock.size() : static_cast<size_t>(from);
             i < byLock.size() && byLock[i]->lock_id == firstLock;
             ++i) {
            RCuts* b = nodeOf(byLock[i]->key_id);
            // An equal lock count is excluded because, together with the subset test, it would
            // mean the same lock set.
            if (!b || b->lockCount <= a->lockCount)
                continue;
            size_t r = rank[static_cast<size_t>(b - m_nodes.data())];
            // The rank test runs before the release and subset tests, so a worse-ranked candidate
            // never reaches them.
            if (best && r >= rank[static_cast<size_t>(best - m_nodes.data())])
                continue;
            if (releaseRule(a->key->key_version, b->key->key_version) && isSubset(*a, *b))
                best = b;
        }
        a->parent = best;
    }

    if (Strategy != TStrategy::st_Default) {
        // With 7 or more coded chambers the depth limit is 3, otherwise 2.
        int limit = CodedChamberCount() >= 7 ? 3 : 2;
        auto ancestors = [](const RCuts* n) {
            int c = 0;
            for (const RCuts* p = n->parent; p; p = p->parent)
                ++c;
            return c;
        };
        for (RCuts* n : m_byLockCount) {
            // Takes the chain A<-B<-C<-D with limit 2: D's master C has 2 ancestors, so D moves
            // under B and ends two levels below the root.
            while (n->parent && n->parent->parent && ancestors(n->parent) >= limit)
                n->parent = n->parent->parent;
        }
    }
    // The children lists are built after any flattening and in lock-count order, which is the
    // order GroupChildren takes them in.
    for (RCuts* n : m_byLockCount)
        if (n->parent)
            n->parent->children.push_back(n);
}

// Recomputes every lock's shear lines from scratch. It is needed after forgetting keys whose cuts
// are already in the lines.
void TSystemType_GenericInline::RebuildLockShearLines()
{
    const auto& locks = m_file.LocksById();
    m_lockShearLines.resize(locks.size());
    for (size_t i = 0; i < locks.size(); ++i)
        ComputeShearLines(m_lockShearLines[i], locks[i]);
}

// Adds one key's cuts to the cached lines of each of its locks, so later pairwise phantom checks
// see that key without a rebuild.
void TSystemType_GenericInline::AddCutsToLockShearLines(const RCuts& node)
{
    for (int i = node.first; i <= node.last; ++i) {
        int pos = m_keyLockPositions[i];
        if (pos < 0)
            continue;
        AddCutsToShearLines(m_lockShearLines[pos], node.cuts, m_file.LocksById()[pos], false);
    }
}

// Marks every node that already has cuts, meaning released keys and the top, as coded and counts
// its cuts. m_byCuts, sorted by cuts, is filled only for the pairwise check.
void TSystemType_GenericInline::SortByCuts()
{
    m_coded.assign(m_nodes.size(), 0);
    m_cutsInUse.clear();
    m_byCuts.clear();
    for (auto& n : m_nodes) {
        if (n.cuts.empty())
            continue;
        m_coded[static_cast<size_t>(&n - m_nodes.data())] = 1;
        // A count rather than a flag, so removing one of two keys with the same cuts leaves those
        // cuts in use.
        ++m_cutsInUse[n.cuts];
        if (!m_useIndex)
            m_byCuts.push_back(&n);
    }
    std::sort(m_byCuts.begin(), m_byCuts.end(), [](const RCuts* a, const RCuts* b) {
        return a->cuts < b->cuts;
    });
}

// With the opening index, only the flag and the count change here; CodeChildren tells the index
// through KeyChanged. Otherwise the node is inserted in cut order and its cuts join its locks'
// shear lines.
void TSystemType_GenericInline::MarkCoded(RCuts& node)
{
    m_coded[static_cast<size_t>(&node - m_nodes.data())] = 1;
    ++m_cutsInUse[node.cuts];
    if (m_useIndex)
        return;
    auto it = std::lower_bound(m_byCuts.begin(),
                               m_byCuts.end(),
                               node.cuts,
                               [](const RCuts* a, const TCuts& c) { return a->cuts < c; });
    m_byCuts.insert(it, &node);
    AddCutsToLockShearLines(node);
}

// Undoes MarkCoded's flag, count and m_byCuts entry, and does nothing for an unmarked node. Shear
// lines are left alone; CodeChildren rebuilds them, or notifies the index, when a forgotten key
// had cuts.
void TSystemType_GenericInline::UnmarkCoded(RCuts& node)
{
    uint8_t& coded = m_coded[static_cast<size_t>(&node - m_nodes.data())];
    if (!coded)
        return;
    coded = 0;
    auto it = m_cutsInUse.find(node.cuts);
    if (it != m_cutsInUse.end() && --it->second == 0)
        m_cutsInUse.erase(it);
    if (m_useIndex)
        return;
    auto pos = std::find(m_byCuts.begin(), m_byCuts.end(), &node);
    if (pos != m_byCuts.end())
        m_byCuts.erase(pos);
}

// One attempt under the current Strategy: hierarchy, clearing, choice of top, phantom structures,
// then recursive coding from the top. TOutOfCodes and aborts pass through to Generate.
bool TSystemType_GenericInline::RunGeneration()
{
    BuildNodes();
    BuildHierarchy();

    // Every key still open for coding loses its cuts; every unreleased lock its pinning.
    for (auto& n : m_nodes) {
        if (n.key->key_version == 0) {
            n.key->key_cuts.clear();
            n.key->changed = true;
        }
    }
    for (PLock l : m_file.LocksById()) {
        if (l->lock_version == 0) {
            l->lock_pinning.clear();
            l->changed = true;
        }
    }

    // Keys without locks hang directly under the top; the top is the one root among the keys
    // that have locks, or a virtual top above all roots.
    std::vector<RCuts*> roots, lockless;
    for (RCuts* n : m_byLockCount) {
        if (n->parent)
            continue;
        (n->lockCount > 0 ? roots : lockless).push_back(n);
    }
    RCuts* top;
    // A single root becomes the real top, and the master key rule is checked against it. With no
    // root or several, a virtual top above them switches that rule off, which also lets
    // DecideRotating count the master key's cut.
    if (roots.size() == 1) {
        top = roots.front();
        m_tmkCheckOff = false;
    } else {
        m_virtualTopKey = RKey();
        m_virtualTopKey.key_number = "_TMK_";
        m_virtualTop = RCuts();
        m_virtualTop.key = &m_virtualTopKey;
        m_virtualTop.children = roots;
        for (RCuts* r : roots)
            r->parent = &m_virtualTop;
        top = &m_virtualTop;
        m_tmkCheckOff = true;
    }
    for (RCuts* n : lockless) {
        if (n == top)
            continue;
        n->parent = top;
        top->children.push_back(n);
    }
    // A released top keeps its cuts. Otherwise the top gets TopMasterCuts, which CodeChildren uses
    // as its first base.
    if (top->key->key_version != 0) {
        top->cuts = StringToCuts(top->key->key_cuts);
    } else {
        top->cuts = TopMasterCuts;
        top->key->key_cuts = CutsToString(TopMasterCuts);
    }

    // The opening index and the pairwise shear-line cache are alternatives, chosen once per run by
    // m_useIndex; every later check branches on it.
    if (m_useIndex) {
        m_openings = NewOpenings();
        m_openings->Rebuild();
    } else {
        RebuildLockShearLines();
    }
    SortByCuts();
    m_nodeCount = static_cast<int32_t>(m_nodes.size());
    m_nodesDone = 0;
    DoProgress(0);
    // Progress reaches 100 on failure too, before the exception gets back to the strategy loop.
    try {
        CodeChildren(*top);
    } catch (...) {
        DoProgress(100);
        throw;
    }
    DoProgress(100);
    return true;
}

// Splits a master's children into groups, keeping their order. Each group starts with the first
// child left in the pool. A later child joins it unless it shares a lock with that first child
// that some child still in the pool lacks. Every child ends up in exactly one group.
TCutGroups TSystemType_GenericInline::GroupChildren(const RCuts& node) const
{
    const auto& links = m_file.KeyLocksByKey();
    std::vector<RCuts*> pool = node.children;
    TCutGroups groups;
    while (!pool.empty()) {
        RCuts* first = pool.front();
        pool.erase(pool.begin());
        std::vector<RCuts*> group{first};
        for (size_t b = 0; b < pool.size();) {
            RCuts* candidate = pool[b];
            bool conflict = false;
            // A lock both share that some child still in the pool does not open.
            int j = first->first;
            // j walks the first child's link range alongside the candidate's, both sorted by lock
            // id, so the shared locks are found in one pass.
            for (int i = candidate->first; i <= candidate->last && !conflict; ++i) {
                int64_t lock = links[i]->lock_id;
                while (j <= first->last && links[j]->lock_id < lock)
                    ++j;
                if (j > first->last || links[j]->lock_id != lock)
                    continue;
                for (RCuts* other : pool) {
                    if (!NodeHasLock(*other, lock)) {
                        conflict = true;
                        break;
                    }
                }
            }
            if (conflict) {
                ++b;
            } else {
                group.push_back(candidate);
                pool.erase(pool.begin() + static_cast<long>(b));
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// A node without a key has no locks.
bool TSystemType_GenericInline::NodeHasLock(const RCuts& node, int64_t lockId) const
{
    return node.key && m_file.IsKeyLock(node.key->key_id, lockId);
}

// Flag meanings are 0 free, 1 progressing and 2 held. Chambers where the master matches the top
// master key start free and all others held, so only the matching ones can later be allocated. A
// master of 3-5-2 under a top of 3-1-2 gives the flags 0,2,0.
void TSystemType_GenericInline::InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node)
{
    flags.assign(std::max(0, NumberPins), 0);
    for (size_t c = 0; c < flags.size(); ++c) {
        bool same =
            c < node.cuts.size() && c < TopMasterCuts.size() && node.cuts[c] == TopMasterCuts[c];
        flags[c] = same ? 0 : 2;
    }
    DecideRotating();
}

// Turns the first free chamber in CylinderOrder into a progressing one. A false result means no
// chamber is left, which CodeChildren turns into TOutOfCodes.
bool TSystemType_GenericInline::AllocateChamber(std::vector<uint8_t>& flags)
{
    for (uint8_t chamber : CylinderOrder) {
        if (chamber < flags.size() && flags[chamber] == 0) {
            flags[chamber] = 1;
            DecideRotating();
            return true;
        }
    }
    return false;
}

bool TSystemType_GenericInline::AllChambersUsed(const std::vector<uint8_t>& flags) const
{
    return std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f == 0; });
}

void TSystemType_GenericInline::BruteModeStarted(std::vector<uint8_t>&) {}

// Compares two estimates of the search size. With DeepestCut 9, step 2 and top cut 4, a chamber
// counts ceil((9-0)/2)=5 steps, so two progressing chambers give totNormal 25. Their rotating
// estimate is 5^1 times GetRotatingSequenceCount(2), and Rotating is set when it exceeds 25.
void TSystemType_GenericInline::DecideRotating()
{
    if (ChamberFlags.empty()) {
        Rotating = false;
        m_includeTmk = false;
        return;
    }
    // The master key's cut adds one step only when the rule is off and no chamber is held.
    // Rotating then needs k > 1 and that step left out.
    m_includeTmk =
        m_tmkCheckOff
        && std::none_of(ChamberFlags.begin(), ChamberFlags.end(), [](uint8_t f) { return f == 2; });
    double totNormal = 1, sum = 0;
    int k = 0;
    int step = std::max(1, MinCutDiff);
    for (size_t i = 0; i < ChamberFlags.size(); ++i) {
        if (ChamberFlags[i] != 1)
            continue;
        int tmk = i < TopMasterCuts.size() ? TopMasterCuts[i] : 0;
        double steps =
            (m_includeTmk ? 1 : 0) + std::ceil(static_cast<double>(DeepestCut - tmk % step) / step);
        totNormal *= steps;
        sum += steps;
        ++k;
    }
    double totRotate = 0;
    if (k > 1 && !m_includeTmk) {
        double mean = sum / k;
        totRotate = std::pow(mean, k - k / 2) * static_cast<double>(GetRotatingSequenceCount(k));
    }
    Rotating = totRotate > totNormal;
}

// Advances an odometer over positions in CylinderOrder. With step 2, DeepestCut 9 and top cut 4, a
// progressing chamber runs 4, 6, 8, wraps to 0, then goes 2, 4; arriving back at 4 carries into
// the next position. The return value is the position that settled.
int32_t TSystemType_GenericInline::NextCombination(const TCuts& base, int32_t position, RCuts& node)
{
    int step = std::max(1, MinCutDiff);
    const int chambers = std::min({NumberPins,
                                   static_cast<int>(CylinderOrder.size()),
                                   static_cast<int>(TopMasterCuts.size()),
                                   static_cast<int>(ChamberFlags.size()),
                                   static_cast<int>(node.cuts.size()),
                                   static_cast<int>(base.size())});
    if (position < NumberPins && chambers < NumberPins)
        return NumberPins; // nothing fits: no further combination
    // Non-progressing positions take the base cut and carry, so a carry passes straight through
    // held and free chambers.
    while (position < NumberPins) {
        int ch = CylinderOrder[position];
        int t = TopMasterCuts[ch];
        if (ChamberFlags[ch] == 1) {
            int v = node.cuts[ch] + step;
            if (v > DeepestCut)
                v = t % step;
            node.cuts[ch] = static_cast<uint8_t>(v);
            if (v != t)
                return position;
            ++position; // carry
        } else {
            node.cuts[ch] = base[ch];
            ++position;
        }
    }
    // Reaching NumberPins means every position wrapped back to its start, so the combinations are
    // used up.
    return position;
}

// Only progressing chambers count. When rotating, exactly half of them (rounded down) must match
// the top master key, otherwise none. With 5 progressing chambers and rotating on, exactly 2 must
// match.
bool TSystemType_GenericInline::CheckTopMasterCuts(const RCuts& node)
{
    if (m_tmkCheckOff)
        return true;
    size_t n = std::min(static_cast<size_t>(std::max(0, NumberPins)), ChamberFlags.size());
    int progressing = 0, matches = 0;
    for (size_t c = 0; c < n; ++c) {
        if (ChamberFlags[c] != 1)
            continue;
        ++progressing;
        if (c < node.cuts.size() && c < TopMasterCuts.size() && node.cuts[c] == TopMasterCuts[c])
            ++matches;
    }
    int required = Rotating ? progressing / 2 : 0;
    return matches == required;
}

bool TSystemType_GenericInline::IsUnique(const RCuts& node)
{
    return m_cutsInUse.find(node.cuts) == m_cutsInUse.end();
}

// The step test needs a chamber index within TopMasterCuts. With top cut 5 and MinCutDiff 2, cuts
// 3 and 7 pass and 4 and 6 fail.
bool TSystemType_GenericInline::CutAllowedInChamber(int chamber, int cut) const
{
    if (chamber == 0 && cut > DeepestFirstCut)
        return false;
    if (cut > DeepestCut || cut < ShallowestCut)
        return false;
    if (!RelaxedRules && MinCutDiff > 0
        && (static_cast<int>(TopMasterCuts[static_cast<size_t>(chamber)]) - cut) % MinCutDiff != 0)
        return false;
    return true;
}

// Returns the highest odometer position that no change below it can rescue. That is the case when
// a cut at or above it is disallowed, when a held chamber below it can hold neither its cut nor
// the base's, or when the master-key match count can no longer reach the required one. It returns
// -1 when nothing is dead or the sizes do not fit the 65-entry tables.
int32_t TSystemType_GenericInline::DeadPosition(const TCuts& base, const RCuts& node)
{
    const int n = NumberPins;
    const size_t count = static_cast<size_t>(std::max(0, n));
    if (n <= 0 || n > 64 || CylinderOrder.size() < count || TopMasterCuts.size() != count
        || ChamberFlags.size() != count || node.cuts.size() != count || base.size() != count
        || m_otherCutAllowed.size() != count)
        return -1;
    int progressing = 0;
    for (uint8_t f : ChamberFlags)
        progressing += f == 1;
    const int required = Rotating ? progressing / 2 : 0;
    const bool tmkRule = !m_tmkCheckOff;

    // What the positions below p can still be, whatever they hold now: their progressing
    // chambers at the master key's cut or not (some have no other cut that passes), the others
    // at their present cut or, after a carry, the base's.
    int lowFree[65], lowForced[65];
    bool lowBad[65];
    lowFree[0] = lowForced[0] = 0;
    lowBad[0] = false;
    for (int p = 0; p < n; ++p) {
        int ch = CylinderOrder[static_cast<size_t>(p)];
        int cut = node.cuts[static_cast<size_t>(ch)];
        int t = TopMasterCuts[static_cast<size_t>(ch)];
        lowFree[p + 1] = lowFree[p];
        lowForced[p + 1] = lowForced[p];
        lowBad[p + 1] = lowBad[p];
        if (ChamberFlags[static_cast<size_t>(ch)] == 1) {
            bool other = m_otherCutAllowed[static_cast<size_t>(ch)]
                         || (cut != t && CutAllowedInChamber(ch, cut));
            (other ? lowFree : lowForced)[p + 1] += 1;
        } else if (!CutAllowedInChamber(ch, cut)
                   && !CutAllowedInChamber(ch, base[static_cast<size_t>(ch)])) {
            lowBad[p + 1] = true;
        }
    }
    // From the top position down, the first suffix that no lower part can rescue.
    bool bad = false;
    int matches = 0;
    for (int p = n - 1; p >= 0; --p) {
        int ch = CylinderOrder[static_cast<size_t>(p)];
        int cut = node.cuts[static_cast<size_t>(ch)];
        bad = bad || !CutAllowedInChamber(ch, cut);
        if (ChamberFlags[static_cast<size_t>(ch)] == 1)
            matches += cut == TopMasterCuts[static_cast<size_t>(ch)];
        bool dead = bad || lowBad[p];
        if (!dead && tmkRule) {
            // least is the fewest matches still reachable, and free chambers can add up to
            // lowFree[p]. With required 2, matches 1, lowForced 0 and lowFree 0, at most 1 match
            // is possible, so p is dead.
            int least = matches + lowForced[p];
            dead = least > required || least + lowFree[p] < required;
        }
        if (dead)
            return p;
    }
    return -1;
}

// Records per chamber whether some value on the master's step lattice, other than the master's
// cut, passes the chamber rules. DeadPosition uses this to tell chambers that may avoid a match
// from those forced to match.
void TSystemType_GenericInline::PrepareSkipping()
{
    m_otherCutAllowed.assign(TopMasterCuts.size(), 0);
    int step = std::max(1, MinCutDiff);
    for (size_t c = 0; c < TopMasterCuts.size(); ++c) {
        int t = TopMasterCuts[c];
        for (int v = t % step; v <= DeepestCut; v += step)
            if (v != t && CutAllowedInChamber(static_cast<int>(c), v))
                m_otherCutAllowed[c] = 1;
    }
}

// Advances once. When skipping, each dead position found is carried into directly, skipping every
// combination below it. The result is the settled position, or the exhaustion value from
// NextCombination.
int32_t TSystemType_GenericInline::NextCandidate(const TCuts& base, RCuts& node, bool skip)
{
    const int32_t chambers = static_cast<int32_t>(ChamberFlags.size());
    int32_t pos = NextCombination(base, 0, node);
    while (skip && pos < chambers) {
        int32_t dead = DeadPosition(base, node);
        if (dead < 0)
            break;
        CheckCancel();
        pos = CarryInto(base, dead, node);
    }
    return pos;
}

// With position 2 dead, positions 0 and 1 are set to their wrap values, the master's cut for
// progressing chambers and the base's for the rest, and position 2 then advances.
int32_t TSystemType_GenericInline::CarryInto(const TCuts& base, int32_t position, RCuts& node)
{
    // The odometer as it stands right after the positions below have carried.
    for (int32_t p = 0; p < position; ++p) {
        size_t ch = CylinderOrder[static_cast<size_t>(p)];
        node.cuts[ch] = ChamberFlags[ch] == 1 ? TopMasterCuts[ch] : base[ch];
    }
    return NextCombination(base, position, node);
}

bool TSystemType_GenericInline::PassesPhantomCheck(const RCuts& node, const TCuts& candidate)
{
    return m_useIndex ? PassesPhantomCheckIndexed(node, candidate)
                      : PassesPhantomCheckPairwise(node, candidate);
}

// own lists the key's lock positions in ascending order, which the forward callback's merge walk
// needs.
bool TSystemType_GenericInline::PassesPhantomCheckIndexed(const RCuts& node, const TCuts& candidate)
{
    const TOpeningIndex& index = m_openings->Index();
    const auto& own = m_openings->LocksOfKey(static_cast<size_t>(&node - m_nodes.data()));
    // Forward: the candidate opens no lock it is not assigned to.
    size_t next = 0;
    // The callback returns true for any opened lock that is not one of the key's own, which fails
    // the forward check.
    if (index.AnyLockOpenedBy(IndexCuts(candidate), [&](size_t lock) {
            while (next < own.size() && own[next] < lock)
                ++next;
            return !(next < own.size() && own[next] == lock);
        }))
        return false;
    // Reverse: with the candidate added to one of its locks, no other key may get in.
    const auto& locksById = m_file.LocksById();
    // A scratch buffer kept across calls and overwritten by LockLines for each lock.
    TShearLines& sl = m_scratchLines;
    for (uint32_t lock : own) {
        index.LockLines(lock, sl);
        if (!AddCandidateToIndexLines(sl, candidate, locksById[lock]))
            return false;
        const auto& keys = m_openings->KeysOfLock(lock);
        if (index.AnyKeyOpening(sl, [&](size_t key) {
                // binary_search needs the lock's key list in ascending order.
                return !std::binary_search(keys.begin(), keys.end(), static_cast<uint32_t>(key));
            }))
            return false;
    }
    return true;
}

bool TSystemType_GenericInline::AddCandidateToIndexLines(TShearLines& lines,
                                                         const TCuts& candidate,
                                                         const RLock* lock) const
{
    // ORs each chamber's cut into that chamber's mask; chambers beyond either length stay as they
    // are.
    for (size_t c = 0; c < std::min(lines.size(), candidate.size()); ++c)
        lines[c] |= Bit(candidate[c]);
    return CheckMinPinSize(lines, lock);
}

// Without the index, the reverse check tries every coded key in m_byCuts against each own lock's
// cached lines plus the candidate. The forward check then tries the candidate on every lock
// outside the key's own range.
bool TSystemType_GenericInline::PassesPhantomCheckPairwise(const RCuts& node,
                                                           const TCuts& candidate)
{
    const auto& locksById = m_file.LocksById();
    TShearLines sl;
    // Reverse: with the candidate added to one of its locks, no other key may get in.
    for (int i = node.first; i <= node.last; ++i) {
        int pos = m_keyLockPositions[i];
        if (pos < 0)
            continue;
        sl = m_lockShearLines[pos];
        const RLock* lock = locksById[pos];
        AddCutsToShearLines(sl, candidate, lock, true);
        if (!CheckMinPinSize(sl, lock))
            return false;
        for (const RCuts* other : m_byCuts) {
            // Keys with shorter cut arrays are skipped rather than compared.
            if (other->cuts.size() < sl.size() || !Opens(other->cuts, sl))
                continue;
            if (!other->key || !m_file.IsKeyLock(other->key->key_id, lock->lock_id))
                return false;
        }
    }
    // Forward: the candidate opens no lock it is not assigned to.
    int own = node.first;
    for (size_t pos = 0; pos < locksById.size(); ++pos) {
        int64_t id = locksById[pos]->lock_id;
        const auto& links = m_file.KeyLocksByKey();
        while (own <= node.last && links[own]->lock_id < id)
            ++own;
        if (own <= node.last && links[own]->lock_id == id)
            continue;
        if (Opens(candidate, m_lockShearLines[pos]))
            return false;
    }
    return true;
}

// Searches from the child's present cuts for the first candidate that passes the master key rule,
// cut validation, uniqueness and the phantom check, in that order. On success it stores the cuts
// and marks the child coded. It returns the settled position, or -1 when the combinations run out.
int32_t TSystemType_GenericInline::CodeNextChild(RCuts& parent, RCuts& child)
{
    RCuts candidate;
    candidate.key = child.key;
    candidate.cuts = child.cuts;
    int chambers = static_cast<int>(ChamberFlags.size());
    for (;;) {
        CheckCancel();
        ++CandidatesTried;
        int32_t pos = NextCandidate(parent.cuts, candidate, m_skipping);
        if (pos >= chambers)
            return -1;
        if (CheckTopMasterCuts(candidate) && ValidateCuts(candidate.cuts, false)
            && IsUnique(candidate) && PassesPhantomCheck(child, candidate.cuts)) {
            child.cuts = candidate.cuts;
            MarkCoded(child);
            return pos;
        }
    }
}

void TSystemType_GenericInline::CodeChildren(RCuts& node)
{
    if (node.children.empty())
        return;
    // Children are progressed from their master's cuts, chamber by chamber: a master whose
    // cuts were kept (typed or released) but no longer fit the chambers cannot be a base.
    if (node.cuts.size() != CutArrayLength() || TopMasterCuts.size() != node.cuts.size())
        throw TTumbralException("Error_MasterCutsDoNotFit",
                                {node.key->key_number, CutsToString(node.cuts)});
    // Brute mode applies to one master's children, so it is reset for every master, including each
    // one reached by recursion.
    m_brute = false;
    TCutGroups groups = GroupChildren(node);
    InitialChamberFlags(ChamberFlags, node);
    TCuts start = node.cuts;
    TCuts temp = start;
    for (auto& group : groups) {
        // Within a group, children with more children of their own are coded first.
        std::stable_sort(group.begin(), group.end(), [](const RCuts* a, const RCuts* b) {
            return a->children.size() > b->children.size();
        });
        // Each pass makes one more chamber progress. When none is left, the family fails and
        // TOutOfCodes sends Generate on to the next strategy.
        for (;;) {
            if (!AllocateChamber(ChamberFlags))
                throw TOutOfCodes();
            bool allUsed = AllChambersUsed(ChamberFlags);
            // Every pass restarts the group from the same start cuts and forgets the unreleased
            // members' earlier results.
            temp = start;
            // Forget what an earlier attempt coded for this group.
            bool touched = false;
            for (RCuts* m : group) {
                if (m->key->key_version == 0) {
                    UnmarkCoded(*m);
                    bool had = !m->key->key_cuts.empty();
                    m->cuts.clear();
                    m->key->key_cuts.clear();
                    // Only the locks of the keys forgotten change their shear lines.
                    if (had && m_useIndex)
                        m_openings->KeyChanged(m->key);
                    touched = touched || had;
                } else {
                    m->cuts = StringToCuts(m->key->key_cuts);
                }
            }
            if (touched && !m_useIndex)
                RebuildLockShearLines();
            bool ok = true;
            for (RCuts* c : group) {
                if (c->key->key_version != 0)
                    continue;
                // RestartCoding starts each sibling from the group's start cuts. The other
                // strategies continue from the sibling coded last, so siblings take successive
                // combinations.
                c->cuts = Strategy == TStrategy::st_RestartCoding ? start : temp;
                int32_t r = CodeNextChild(node, *c);
                if (r == -1) {
                    // Brute mode is tried once, and only after every chamber already progresses.
                    // All chambers become progressing and the search starts from TopMasterCuts.
                    if (!allUsed || m_brute) {
                        ok = false;
                        break;
                    }
                    m_brute = true;
                    std::fill(ChamberFlags.begin(), ChamberFlags.end(), 1);
                    BruteModeStarted(ChamberFlags);
                    c->cuts = TopMasterCuts;
                    r = CodeNextChild(node, *c);
                    if (r == -1) {
                        ok = false;
                        break;
                    }
                }
                c->key->key_cuts = CutsToString(c->cuts);
                if (m_useIndex)
                    m_openings->KeyChanged(c->key);
                temp = m_brute ? TopMasterCuts : c->cuts;
            }
            if (ok)
                break;
        }
        // The next group starts where this one ended, and ChamberFlags is kept, so allocated
        // chambers accumulate across groups.
        start = temp;
    }
    m_nodesDone += static_cast<int32_t>(node.children.size());
    if (m_nodeCount > 0)
        DoProgress(m_nodesDone * 100 / m_nodeCount);
    // A level is coded completely before descending, and children are then coded depth-first,
    // group by group.
    EnterChildren(node);
    for (auto& group : groups)
        for (RCuts* m : group)
            CodeChildren(*m);
    LeaveChildren(node);
}

void TSystemType_GenericInline::ComputeStoredShearLines(TShearLines& shearLines,
                                                        const RLock* lock) const
{
    ComputeShearLines(shearLines, lock);
}

// Writes the cuts of every open key, then recomputes each lock's pinning. A lock whose pinning
// changed is marked changed and set to version 0, the value RunGeneration treats as unreleased.
void TSystemType_GenericInline::StoreResults()
{
    m_file.BeginBulk();
    try {
        for (auto& n : m_nodes) {
            if (n.key->key_version == 0) {
                n.key->key_cuts = CutsToString(n.cuts);
                n.key->changed = true;
            }
        }
        m_file.SaveDirtyKeys();
        TShearLines sl;
        for (PLock l : m_file.LocksById()) {
            ComputeStoredShearLines(sl, l);
            std::string pinning = ShearLinesToPinning(sl);
            if (pinning != l->lock_pinning) {
                l->lock_pinning = pinning;
                l->changed = true;
                l->lock_version = 0;
            }
        }
        m_file.SaveDirtyLocks();
        // Commits the bulk. On any exception EndBulk(false) runs and the exception is rethrown, so
        // Generate restores memory.
        m_file.EndBulk(true);
    } catch (...) {
        m_file.EndBulk(false);
        throw;
    }
}
