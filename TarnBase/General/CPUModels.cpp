// Naming the processor model from its CPUID signature: the Intel and AMD
// model tables of TCPU.
#include "TarnBase/General/CPU.h"

#include <cstdio>
#include <cstring>

namespace {

// Stands in each field that no case sets, so Store has a valid string to copy for all three texts.
const char* const kUnknown = "unknown";

// Points at string literals and owns nothing. Because the fields start as "unknown", a case may
// set only the ones it can tell.
struct TModelName {
    const char* architecture = kUnknown;
    const char* package = kUnknown;
    const char* process = kUnknown;
    void Set(const char* a, const char* p, const char* r) {
        architecture = a;
        package = p;
        process = r;
    }
};

// Leaf 1 split into raw fields. model is the four-bit field alone, so the case labels below can
// only run from 0 to 15, and extendedFamily is kept apart instead of being added to family.
struct TSignature {
    uint32_t family, model, stepping, type, extendedFamily, brand, ecx;
};

TSignature ReadSignature(TCPUSource& source) {
    // Zeroed first, so a source that writes nothing yields family 0, which both Query methods name
    // "Unknown CPU".
    uint32_t r[4] = {0, 0, 0, 0};
    source.CPUID(1, r);
    // For example, EAX 0x683 splits into family 6, model 8, stepping 3 and type 0. The brand is
    // the low byte of EBX.
    return {(r[0] >> 8) & 0xF,   (r[0] >> 4) & 0xF, r[0] & 0xF, (r[0] >> 12) & 0x3,
            (r[0] >> 20) & 0xFF, r[1] & 0xFF,       r[2]};
}

// A level that is not configured counts as 0, which the Intel code below reads as having no L2.
// The family functions compare this size with 128, 256, 512 and so on, so TCPU::Cache has to be
// filled before a model is named.
uint32_t CacheSize(int level) { return TCPU::Cache[level].IsConfigured() ? TCPU::Cache[level].Size : 0; }

// Slot 0 holds the code cache and slot 1 the data cache, while slots 2 and 3 are the L2 and L3
// that CacheSize is asked for. Both first-level caches get the same ways and line size.
void ConfigureCodeAndData(uint32_t codeKB, uint32_t dataKB, uint32_t ways, uint32_t line) {
    TCPU::Cache[0].Configure(0, codeKB, ways, line, 0, 0);
    TCPU::Cache[1].Configure(0, dataKB, ways, line, 0, 1);
}

// ORs the bit in, so flags set when the cache was configured survive.
void HalfSpeedL2() { TCPU::Cache[2].Flags |= TCPU_Cache::kHalfSpeed; }

// A text longer than its TCPU buffer is cut and still terminated. sizeof gives the right limit
// only as long as these members stay arrays and do not become pointers.
void Store(const TModelName& name) {
    std::snprintf(TCPU::Architecture, sizeof TCPU::Architecture, "%s", name.architecture);
    std::snprintf(TCPU::Package, sizeof TCPU::Package, "%s", name.package);
    std::snprintf(TCPU::Process, sizeof TCPU::Process, "%s", name.process);
}

void IntelFamily4(const TSignature& s, TModelName& n) {
    ConfigureCodeAndData(8, 8, 4, 16);
    static const char* const kModels[10] = {"486DX",  "486DX", "486SX",     "486DX2", "486SL",
                                            "486SX2", "486",   "486DX2 WB", "486DX4", "486DX4 WB"};
    // The table has ten entries but model can reach 15, so models 10 to 15 take the plain name
    // instead of reading past the end.
    n.architecture = s.model < 10 ? kModels[s.model] : "486";
}

// The package stays "unknown" for this whole family; only architecture and process are set.
void IntelFamily5(const TSignature& s, TModelName& n) {
    bool overDrive = s.type == 1;
    switch (s.model) {
    case 0:
    case 1:
        n.architecture = overDrive ? "Pentium OverDrive" : "Pentium (P5)";
        n.process = "0.80";
        break;
    case 2:
        n.architecture = overDrive ? "Pentium OverDrive" : "Pentium (P54C)";
        n.process = "0.50";
        break;
    case 3:
        n.architecture = "Pentium OverDrive (P24T)";
        n.process = "0.35";
        break;
    case 4:
        n.architecture = overDrive ? "Pentium MMX OverDrive" : "Pentium MMX (P55C)";
        n.process = "0.28";
        break;
    case 5:
    case 6: n.architecture = "Pentium OverDrive"; break;
    case 7:
        n.architecture = "Pentium (P54C)";
        n.process = "0.35";
        break;
    case 8:
        n.architecture = "Pentium MMX (P55)";
        n.process = "0.25";
        break;
    default: n.architecture = "Pentium"; break;
    }
    // Models above 8 leave the cache slots as they were. Model 2 gets 8 KB of code and 8 KB of
    // data, model 4 gets 16 KB of each.
    if (s.model <= 8) {
        uint32_t size = s.model == 4 || s.model == 8 ? 16 : 8;
        ConfigureCodeAndData(size, size, 4, 16);
    }
}

// The model number alone does not settle the name here: L2 size, brand, stepping and type split
// one model into several products. Some branches also change TCPU itself, through the half-speed
// flag on L2 or ClockModulation, so reordering the tests can alter more than the texts.
void IntelFamily6(const TSignature& s, TModelName& n) {
    uint32_t l2 = CacheSize(2);
    switch (s.model) {
    case 0:
    case 1:
    case 2: n.Set("Pentium Pro (P6)", "Socket 8", "0.35/0.50"); break;
    case 3:
        if (s.type == 1) {
            n.Set("Pentium MMX OverDrive", kUnknown, "0.25");
        } else {
            n.Set("Pentium II (Klamath)", "Slot 1", "0.28");
            HalfSpeedL2();
        }
        break;
    case 4: n.Set("OverDrive", kUnknown, kUnknown); break;
    case 5:
        // Set before the L2 tests, so an L2 size none of them covers, such as 256, still reports
        // the process while architecture and package stay "unknown".
        n.process = "0.25";
        if (l2 > 512) {
            n.architecture = "Pentium II Xeon (Deschutes)", n.package = "Slot 2";
        } else if (l2 == 512) {
            // Comes before the type test because both 512 KB variants, the OverDrive and the
            // Deschutes, need the flag.
            HalfSpeedL2();
            if (s.type == 1)
                n.architecture = "Pentium II OverDrive";
            else
                n.architecture = "Pentium II (Deschutes)", n.package = "Slot 1";
        } else if (l2 == 0) {
            n.architecture = "Celeron (Covington)", n.package = "Slot 1";
        }
        break;
    case 6:
        n.process = "0.25";
        // Size and stepping must both match for a mobile name: 128 KB at stepping 10 is a Dixon,
        // 128 KB at stepping 0 falls through to the Mendocino.
        if ((s.stepping == 10 || s.stepping == 13) && l2 == 256)
            n.architecture = "Mobile Pentium II (Dixon)", n.package = "Mobile Module";
        else if ((s.stepping == 10 || s.stepping == 13) && l2 == 128)
            n.architecture = "Mobile Celeron (Dixon-128K)", n.package = "Mobile Module";
        else
            n.architecture = "Celeron (Mendocino)", n.package = "Socket 370";
        break;
    case 7:
        n.process = "0.25";
        if (s.brand == 3) {
            n.architecture = "Pentium III Xeon (Tanner)", n.package = "Slot 2";
        } else {
            n.architecture = "Pentium III (Katmai)", n.package = "Slot 1";
            HalfSpeedL2();
        }
        break;
    case 8:
        n.process = "0.18";
        // The brand is tested first, so a Xeon is recognised whatever its L2 size. The last test
        // uses <= 128 and therefore also catches an unconfigured L2, which reads as 0.
        if (s.brand == 3)
            n.architecture = "Pentium III Xeon (Cascades)";
        else if (l2 == 256)
            n.architecture = "Pentium III (Coppermine)", n.package = "Socket 370";
        else if (l2 <= 128)
            n.architecture = "Celeron (Coppermine-128K)", n.package = "Socket 370";
        break;
    case 9:
        // Only the Pentium M raises this flag. None of these functions clears it again, so a value
        // set earlier stays.
        if (l2 == 1024) TCPU::ClockModulation = true;
        n.Set(l2 == 1024 ? "Pentium M (Banias)" : "Celeron M (Banias-512K)", "Mobile Module", "0.13");
        break;
    case 10: n.Set("Pentium III Xeon (Cascades)", kUnknown, "0.18"); break;
    case 11:
        n.process = "0.13";
        if (s.brand == 7) {
            n.architecture = "Mobile Celeron (Tualatin)", n.package = "Mobile Module";
            TCPU::ClockModulation = true;
        } else if (s.brand == 6) {
            n.architecture = "Mobile Pentium III-M (Tualatin)", n.package = "Mobile Module";
            TCPU::ClockModulation = true;
        } else if (s.brand == 3 && s.stepping > 0) {
            n.architecture = "Celeron (Tualatin)", n.package = "Socket 370";
        } else {
            n.package = "Socket 370";
            // The 512 KB test outranks the brand: brand 4 with 512 KB is a Pentium III-S, and
            // brand 4 with 256 KB a Pentium III. Brand 3 at stepping 0 also ends up here.
            n.architecture = l2 == 512      ? "Pentium III-S (Tualatin)"
                             : s.brand == 4 ? "Pentium III (Tualatin)"
                                            : "Celeron (Tualatin)";
        }
        break;
    case 12:
        if (l2 == 2048) TCPU::ClockModulation = true;
        n.Set(l2 == 2048 ? "Pentium M (Dothan)" : "Celeron M (Dothan-1024K)", "Mobile Module", "0.09");
        break;
    default: break;
    }
}

void IntelFamily15(const TSignature& s, TModelName& n) {
    uint32_t l2 = CacheSize(2), l3 = CacheSize(3);
    // Relies on TCPU::HTTCores having been set before the query; two or more selects the HT names.
    bool ht = TCPU::HTTCores >= 2;
    // The extended family must be ruled out first, because the model cases below are meant for
    // extended family 0 only.
    if (s.extendedFamily > 1) {
        n.architecture = "Itanium 2 (Madison)";
        return;
    }
    if (s.extendedFamily == 1) {
        n.architecture = "Itanium 2 (McKinley)";
        return;
    }
    switch (s.model) {
    case 0:
    case 1:
        n.process = "0.18";
        // Brands go before the L2 size, so a Xeon is not mistaken for a Celeron or Pentium 4 that
        // has the same cache.
        if (s.brand == 11)
            n.architecture = "Xeon MP (Foster MP)", n.package = "Socket 603";
        else if (s.brand == 14)
            n.architecture = "Xeon (Foster)", n.package = "Socket 603";
        else if (l2 == 128)
            n.architecture = "Celeron (Willamette-128K)", n.package = "Socket 478";
        else
            n.architecture = "Pentium 4 (Willamette)", n.package = s.model == 1 ? "Socket 478" : "Socket 423";
        break;
    case 2:
        n.process = "0.13";
        if (s.brand == 12) {
            n.architecture = "Xeon MP (Gallatin)", n.package = "Socket 603/604";
        } else if (s.brand == 11) {
            // Brand 9 counts only together with a 2048 KB L3. Without it the later tests decide:
            // brand 9, no HT and 512 KB of L2 gives "Pentium 4 (Northwood)".
            n.architecture = "Xeon (Prestonia)", n.package = "Socket 603/604";
        } else if (s.brand == 9 && l3 == 2048) {
            n.architecture = "Pentium 4 Extreme Edition (Gallatin)", n.package = "Socket 478";
        } else if (s.brand == 14 || s.brand == 15) {
            n.architecture = ht ? "Mobile Pentium 4 HT (Northwood)" : "Mobile Pentium 4-M (Northwood)";
            n.package = "Mobile Module";
            TCPU::ClockModulation = true;
        } else if (ht) {
            // HT is checked before the L2 size, so an HT part gets this name with any L2. If no
            // branch matches, for instance 1024 KB without HT, only the process is known.
            n.architecture = "Pentium 4 HT (Northwood)", n.package = "Socket 478";
        } else if (l2 == 512) {
            n.architecture = "Pentium 4 (Northwood)", n.package = "Socket 478";
        } else if (l2 == 256) {
            n.architecture = "Mobile Celeron (Northwood-256K)", n.package = "Mobile Module";
        } else if (l2 == 128) {
            n.architecture = "Celeron (Northwood-128K)", n.package = "Socket 478";
        }
        break;
    case 3:
        n.process = "0.09";
        // Bit 8 of leaf 1's ECX alone separates the mobile names from the desktop ones for this
        // model.
        if (s.ecx & (1u << 8)) {
            n.package = "Mobile Module";
            n.architecture = ht ? "Mobile Pentium 4 HT (Prescott)" : "Mobile Pentium 4 (Prescott)";
        } else {
            n.package = "Socket 478/775";
            // The L2 size wins over HT: 256 KB is named a Celeron even when ht is true.
            n.architecture = l2 == 256 ? "Celeron (Prescott-256K)"
                             : ht      ? "Pentium 4 HT (Prescott)"
                                       : "Pentium 4 (Prescott)";
        }
        break;
    default: n.architecture = "Unknown CPU"; break;
    }
}

// Unlisted models leave the first-level cache slots untouched as well as getting the unknown name.
void AMDFamily4(const TSignature& s, TModelName& n) {
    if (s.model == 3 || s.model == 7) {
        n.Set("Am486DX2", "Socket 3", kUnknown);
        ConfigureCodeAndData(8, 8, 4, 16);
    } else if (s.model == 8 || s.model == 9 || s.model == 15) {
        n.Set("Am5x86", "Socket 3", kUnknown);
        ConfigureCodeAndData(16, 16, 4, 16);
    } else {
        n.architecture = "Unknown CPU";
    }
}

void AMDFamily5(const TSignature& s, TModelName& n) {
    switch (s.model) {
    case 0: n.Set("K5", "Socket 5/7", "0.35/0.50"); break;
    case 1:
    case 2:
    case 3:
        n.Set("K5", "Socket 5/7", "0.35");
        // Only models 1 to 3 have their caches filled in here, with unequal sizes: 16 KB for code
        // and 8 KB for data. The other cases keep what TCPU::Cache already holds.
        ConfigureCodeAndData(16, 8, 4, 16);
        break;
    case 6: n.Set("K6", "Socket 7", "0.30"); break;
    case 7: n.Set("K6", "Socket 7", "0.25"); break;
    case 8: n.Set("K6-2 (K6-3D)", "Socket 7", "0.25"); break;
    case 9: n.Set("K6-III (Sharptooth)", "Socket 7", "0.25"); break;
    case 13: n.Set(CacheSize(2) == 256 ? "K6-III+" : "K6-2+", "Socket 7 / Mobile", "0.18"); break;
    default: n.architecture = "Unknown CPU"; break;
    }
}

void AMDFamily6(const TSignature& s, TModelName& n) {
    uint32_t l2 = CacheSize(2);
    // Needs CPUID_NameString to be filled beforehand. The search is case-sensitive and finds "MP"
    // anywhere in the name.
    bool mp = std::strstr(TCPU::CPUID_NameString, "MP") != nullptr;
    switch (s.model) {
    case 0:
    case 1: n.Set("Athlon (K7)", "Slot A", "0.25"); break;
    case 2: n.Set("Athlon (K75)", "Slot A", "0.18"); break;
    case 3: n.Set("Duron (Spitfire)", "Socket A", "0.18"); break;
    case 4: n.Set("Athlon (Thunderbird)", "Slot A / Socket A", "0.18"); break;
    case 6:
        // MP and XP are told apart only at the full 256 KB. 64 KB means a Duron, and any other
        // size gets the combined "XP/MP" name.
        n.Set(l2 == 256  ? (mp ? "Athlon MP (Palomino)" : "Athlon XP (Palomino)")
              : l2 == 64 ? "Duron (Morgan)"
                         : "Athlon XP/MP (Palomino)",
              "Socket A", "0.18");
        break;
    case 7: n.Set("Duron (Morgan)", "Socket A", "0.18"); break;
    case 8:
        n.Set(l2 == 256  ? (mp ? "Athlon MP (Thoroughbred)" : "Athlon XP (Thoroughbred)")
              : l2 == 64 ? "Duron (Applebred)"
                         : "Athlon XP/MP (Thoroughbred)",
              "Socket A", "0.13");
        break;
    case 10:
        n.Set(l2 == 512   ? (mp ? "Athlon MP (Barton)" : "Athlon XP (Barton)")
              : l2 == 256 ? "Athlon XP (Thorton)"
                          : "Athlon XP/MP (Barton)",
              "Socket A", "0.13");
        break;
    default: n.architecture = "Unknown CPU"; break;
    }
}

void AMDFamily15(const TSignature& s, TModelName& n) {
    // The process follows from the model alone, the name and package from the brand alone: model 5
    // gives 0.13, model 6 gives 0.09.
    n.process = s.model > 5 ? "0.09" : "0.13";
    switch (s.brand) {
    case 0: n.architecture = "Hammer Engineering Sample"; break;
    case 1: n.architecture = "Athlon 64 (ClawHammer)", n.package = "Socket 754"; break;
    case 2: n.architecture = "Mobile Athlon 64 (ClawHammer)", n.package = "Socket 754"; break;
    case 3: n.architecture = "Opteron UP (SledgeHammer)", n.package = "Socket 940"; break;
    case 4: n.architecture = "Opteron DP (SledgeHammer)", n.package = "Socket 940"; break;
    case 5: n.architecture = "Opteron MP (SledgeHammer)", n.package = "Socket 940"; break;
    case 9: n.architecture = "Athlon 64 FX (SledgeHammer)", n.package = "Socket 940"; break;
    default: n.architecture = "Hammer (K8)"; break;
    }
}

} // namespace

// Call this after the caches and HTTCores are known, since the family functions read them to pick
// a name. It starts from a fresh TModelName, so nothing of an earlier query remains in the three
// texts.
void TCPU::QueryFamilyIntel() {
    TSignature s = ReadSignature(GetSource());
    TModelName n;
    switch (s.family) {
    case 3: n.architecture = "386"; break;
    case 4: IntelFamily4(s, n); break;
    case 5: IntelFamily5(s, n); break;
    case 6: IntelFamily6(s, n); break;
    case 7: n.architecture = "Itanium (Merced)"; break;
    case 15: IntelFamily15(s, n); break;
    default: n.architecture = "Unknown CPU"; break;
    }
    Store(n);
}

// Works like QueryFamilyIntel, but the Athlon names also depend on CPUID_NameString, which must be
// read first.
void TCPU::QueryFamilyAMD() {
    TSignature s = ReadSignature(GetSource());
    TModelName n;
    switch (s.family) {
    case 4: AMDFamily4(s, n); break;
    case 5: AMDFamily5(s, n); break;
    case 6: AMDFamily6(s, n); break;
    case 15: AMDFamily15(s, n); break;
    default: n.architecture = "Unknown CPU"; break;
    }
    Store(n);
}
