#pragma once
// The delay in seconds before a minion's scales are checked again, by its
// Smarts, from the response curve "AlertsToCheckScalesFreq.txt".
float GetScaleCheckDelay(float smarts);
