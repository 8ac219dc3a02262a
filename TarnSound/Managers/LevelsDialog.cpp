// The levels view: the perceived level and playing state of every primary
// stream and a 32-band spectrum of the mix, twenty times a second.
#include <algorithm>
#include <cmath>

#include "TarnSound/Managers/SfxManager.h"
#include "TarnSound/Managers/SoundDialogs.h"
#include "TarnSound/SubBand/MixerEngine.h"
#include "TarnSound/SubBand/SoundLibrary.h"
#include "TarnSound/SubBand/SoundMaths.h"
#include "TarnSound/SubBand/Synthesis.h"

// State of the one dialog window, static because WinProc is a plain callback without an object.
// mCreated keeps OpenDialog from making a second window, and mWindow is where CloseDialog sends
// its message.
TLevelsDialog::LTData TLevelsDialog::Data;
// The level Tick last sent to each bar; a message goes out only when the new level differs.
short TLevelsDialog::ShownLevels[kChannels];
// Decibels below full scale for each band, 96 meaning silence. The value is kept between ticks so
// that a bar can sink gradually.
int32_t TLevelsDialog::BandAttenuation[kBands];

// Entry i is the control of channel i. The ids have gaps (1689 is followed by 1695), so they
// cannot be computed from the channel number.
const uint32_t TLevelsDialog::ChannelLevelDebug_idc[kChannels] = {
    1684, 1685, 1686, 1687, 1688, 1689, 1695, 1744, 1746, 1751, 1752, 1753, 1754, 1755, 1756, 1757,
    1758, 1759, 1760, 1761, 1762, 1763, 1764, 1765, 1766, 1767, 1768, 1769, 1770, 1771, 1772, 1773,
    1774, 1775, 1776, 1777, 1778, 1779, 1780, 1781, 1782, 1783, 1784, 1785, 1786, 1787, 1788, 1789,
    1791, 1792, 1793, 1794, 1795, 1796, 1797, 1798, 1799, 1800, 1801, 1802, 1803, 1804, 1805, 1806};

const uint32_t TLevelsDialog::ChannelActiveDebug_idc[kChannels] = {
    1856, 1857, 1858, 1859, 1860, 1861, 1862, 1863, 1864, 1865, 1866, 1867, 1868, 1869, 1870, 1871,
    1872, 1873, 1874, 1875, 1876, 1877, 1878, 1879, 1880, 1881, 1882, 1883, 1884, 1885, 1886, 1887,
    1888, 1889, 1890, 1891, 1892, 1893, 1894, 1895, 1896, 1897, 1898, 1899, 1900, 1901, 1902, 1903,
    1904, 1905, 1906, 1907, 1908, 1909, 1910, 1911, 1912, 1913, 1914, 1915, 1916, 1917, 1918, 1919};

// The position in the table is the band, whatever the size of the id: band 1 is 1836, but band 20
// is 1808.
const uint32_t TLevelsDialog::Spectrum_idc[kBands] = {1807, 1836, 1837, 1838, 1839, 1840, 1841, 1842, 1843, 1844, 1845,
                                                      1846, 1847, 1848, 1849, 1850, 1851, 1852, 1853, 1854, 1808, 1855,
                                                      1922, 1923, 1924, 1925, 1926, 1985, 1986, 1987, 1988, 1989};

namespace {
constexpr int kSilence = 96; // dB

// The id tables and ShownLevels have kChannels entries, so a larger physical channel count is cut
// to that.
int ShownChannels() { return std::min(SfxManager.GetPhysicalChannelCount(), int(TLevelsDialog::kChannels)); }
} // namespace

void TLevelsDialog::OpenDialog() {
    if (Data.mCreated) return;
    if (TSoundDialogs::CreateToolDialog(TSoundDialogs::LevelsTemplate, [](HWND w, UINT m, WPARAM wp, LPARAM lp) {
            return INT_PTR(WinProc(w, m, wp, lp));
        }))
        Data.mCreated = 1;
}

void TLevelsDialog::CloseDialog() {
    // SendMessageA waits until WinProc has handled WM_CLOSE, so the flags in Data are already
    // cleared when this returns.
    if (Data.mCreated && Data.mWindow) SendMessageA(Data.mWindow, WM_CLOSE, 0, 0);
}

int TLevelsDialog::WinProc(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: Initialise(window); return 1;
    case WM_CLOSE:
        EndDialog(window, 0);
        DestroyWindow(window);
        Data.mOpen = 0;
        Data.mCreated = 0;
        Data.mWindow = nullptr;
        return 1;
    case WM_TIMER: Tick(); return 1;
    default: return 0;
    }
}

void TLevelsDialog::Initialise(HWND window) {
    std::fill(std::begin(BandAttenuation), std::end(BandAttenuation), kSilence);
    // With a null callback the 50 ms timer arrives as WM_TIMER in WinProc, which calls Tick.
    SetTimer(window, 0, 50, nullptr);
    Data.mWindow = window;
    Data.mOpen = 1;
    const int n = ShownChannels();
    for (int i = 0; i < n; ++i) {
        Data.mLevelBars[i] = GetDlgItem(window, int(ChannelLevelDebug_idc[i]));
        SendMessageA(Data.mLevelBars[i], PBM_SETRANGE, 0, MAKELPARAM(0, 32767));
        SendMessageA(Data.mLevelBars[i], PBM_SETPOS, 0, 0);
        Data.mCheckBoxes[i] = GetDlgItem(window, int(ChannelActiveDebug_idc[i]));
    }
    for (int b = 0; b < kBands; ++b) {
        if (Spectrum_idc[b] == 0) continue;
        Data.mSpectrumBars[b] = GetDlgItem(window, int(Spectrum_idc[b]));
        SendMessageA(Data.mSpectrumBars[b], PBM_SETRANGE, 0, MAKELPARAM(0, kSilence));
        SendMessageA(Data.mSpectrumBars[b], PBM_SETPOS, 1, 0);
    }
}

void TLevelsDialog::Tick() {
    const int n = ShownChannels();
    short levels[kChannels] = {};
    SfxManager.GetChannelLevels(levels, n);
    for (int i = 0; i < n; ++i) {
        if (levels[i] != ShownLevels[i]) {
            ShownLevels[i] = levels[i];
            SendMessageA(Data.mLevelBars[i], PBM_SETPOS, WPARAM(levels[i]), 0);
        }
        const TSubBandStream* stream = SubBandManager.GetStream(i);
        const uint8_t playing = stream && stream->IsPlaying() ? 1 : 0;
        if (playing != Data.mShownPlaying[i]) {
            Data.mShownPlaying[i] = playing;
            SendMessageA(Data.mCheckBoxes[i], BM_SETCHECK, playing ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    UpdateSpectrum();
}

void TLevelsDialog::UpdateSpectrum() {
    // With no filter synth the pointer is null, the row loop below is skipped and every band
    // counts as silent, so the bars sink to the bottom.
    const TFilterSynth* synth = SubBandManager.GetFilterSynthCount() > 0 ? SubBandManager.GetFilterSynths() : nullptr;
    for (int b = 0; b < kBands; ++b) {
        float loudest = 0.0f;
        for (int row = 0; synth && row < kOutputPlanes; ++row) {
            const float* work = synth->GetWorkRow(row);
            float sum = 0.0f;
            // A row holds 36 time slots of 32 interleaved bands, so band b is every 32nd sample
            // starting at b. The plane with the highest RMS sets the bar.
            for (int t = 0; t < 36; ++t) sum += work[32 * t + b] * work[32 * t + b];
            const float rms = std::sqrt(sum / 36.0f);
            if (rms > loudest) loudest = rms;
        }
        const float dB = -LinearLevelTodB(loudest);
        // A level of zero has no finite logarithm, and converting such a value to int is
        // undefined, so it is taken as silence.
        const int a = std::isfinite(dB) ? int(dB) : kSilence;
        const int previous = BandAttenuation[b];
        // A louder band shows at once, a quieter one sinks by 3 dB a tick. After a peak at 12 dB
        // followed by silence the values run 15, 18, 21 and reach 96 after 28 ticks, or 1.4
        // seconds.
        int attenuation = a < previous ? a : previous + 3;
        attenuation = std::min(attenuation, kSilence);
        BandAttenuation[b] = attenuation;
        if (attenuation != previous && Data.mSpectrumBars[b])
            SendMessageA(Data.mSpectrumBars[b], PBM_SETPOS, WPARAM(kSilence - attenuation), 0);
    }
}
