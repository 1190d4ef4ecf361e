#!/usr/bin/env python3
"""Writes resources/parameter_groups.csv, the table that tells the parameter list which group a
parameter belongs to by its name.

The names are built from curated word lists: the sections and numbering that synthesizers and
effects use ("Osc 2", "Filter 1", "Env 3", "FX 4", "Part 12"...), written in the spellings that
plug-ins really use ("Osc 1", "Osc1", "Oscillator 1", "OSC A"), combined with the controls each
section has. Every family sits under the group a musician would look in. Each group gets a fixed
number of rows, taken from its families in turn so that every family is represented before
higher-numbered variants fill the rest.

A handful of case variants are kept on purpose (the same name written "Osc 1 Wave" and
"OSC 1 WAVE", always under the same group), because plug-ins do report names in either case and
the list matches names ignoring case.

Run from anywhere: python3 resources/generators/make_parameter_groups.py
The output is deterministic; the generated CSV is committed so the build needs no Python.
"""

import itertools
import os
import re
import sys

HEADER = "Group,Subgroup,Parameter Name"
MAX_NAME_LENGTH = 55

# Rows per group, case variants included.
GROUP_ROWS = {
    "OTHER": 7714,
    "FX": 2552,
    "MASTER & VOLUME": 2419,
    "LFO / MOD": 2202,
    "SYNTH": 1802,
    "MOD WHEEL / PITCH BEND": 897,
    "PITCH / TUNE": 692,
    "PAN/WIDTH": 634,
    "FILTER": 610,
    "ARP / CLIP": 262,
    "PORTAMENTO": 158,
    "VOICE / POLY": 28,
}

# Extra rows that repeat a name in another letter case: (group, two-row names, three-row names).
CASE_VARIANTS = {
    "OTHER": (30, 2),
    "FX": (12, 1),
    "MASTER & VOLUME": (12, 1),
    "LFO / MOD": (10, 1),
    "SYNTH": (10, 1),
    "MOD WHEEL / PITCH BEND": (6, 1),
    "PITCH / TUNE": (5, 1),
    "PAN/WIDTH": (3, 0),
    "FILTER": (4, 0),
    "ARP / CLIP": (2, 0),
    "PORTAMENTO": (0, 0),
    "VOICE / POLY": (0, 0),
}

# Names that the keyword rules are meant to place: they stay out of the table.
KEYWORD_RULE_NAMES = {"osc 1 level", "mod wheel", "panic", "gain", "mix in"}


# --------------------------------------------------------------------------------------------------
# Section spellings


def numbered(words, numbers, styles=("{w} {n}", "{w}{n}")):
    """'Osc 1', 'Osc1' ... for every word and number, lowest numbers first."""
    out = []
    for n in numbers:
        for w in words:
            for s in styles:
                out.append(s.format(w=w, n=n))
    return out


def lettered(words, letters):
    return ["{} {}".format(w, l) for l in letters for w in words]


OSCS = (numbered(["Osc", "OSC", "Oscillator"], range(1, 5)) + lettered(["Osc", "Oscillator"], "ABC")
        + numbered(["VCO", "DCO"], range(1, 4)))
FILTERS = (["Filter", "VCF", "Filter A", "Filter B"] + numbered(["Filter", "Flt", "VCF"], range(1, 4)))
ENVS = (["Env", "Envelope", "Amp Env", "Mod Env", "Aux Env", "EG"] + numbered(["Env", "Envelope", "EG", "ENV"], range(1, 7)))
LFOS = ["LFO"] + numbered(["LFO", "Lfo"], range(1, 9)) + lettered(["LFO"], "ABCD")
FXSLOTS = numbered(["FX", "Fx", "Effect", "Insert"], range(1, 9)) + lettered(["FX", "Send"], "ABCD")
PARTS = numbered(["Part", "Layer", "Slot", "Channel", "Track", "Bus", "Group", "Zone", "Pad"], range(1, 17),
                 styles=("{w} {n}",))
STEPS = ["Step {}".format(n) for n in range(1, 65)]


def combine(sections, controls, joiners=(" ",)):
    out = []
    for c in controls:
        for s in sections:
            for j in joiners:
                out.append(s + j + c)
    return out


def by_section(sections, controls):
    """Section-major order: every control of the first section before the second section."""
    return [s + " " + c for s in sections for c in controls]


# --------------------------------------------------------------------------------------------------
# Families per group, each a list in priority order


def synth_families():
    osc_controls = ["Wave", "Waveform", "Shape", "Wavetable", "Wavetable Position", "WT Position", "Table Pos",
                    "Pulse Width", "PW", "PWM", "PWM Amount", "Sync", "Hard Sync", "Phase", "Phase Random",
                    "Phase Reset", "Retrigger", "Unison", "Unison Voices", "Unison Blend", "Warp", "Warp Amount",
                    "Warp Mode", "Morph", "Position", "Symmetry", "Fold", "Wavefold", "FM", "FM Amount",
                    "FM Depth", "Ring Mod", "Sub", "Sub Level", "Noise", "Sample", "Start", "Keytrack",
                    "Frame", "Harmonics", "Timbre", "Formant", "Color", "Brightness", "Bend", "Saw",
                    "Square", "Triangle", "Sine", "Pulse", "Mode", "Type", "Invert", "Stack"]
    env_controls = ["Attack", "Decay", "Sustain", "Release", "Hold", "Delay", "Attack Curve", "Decay Curve",
                    "Release Curve", "Slope", "Velocity", "Vel Sens", "Amount", "Depth", "Loop", "Mode",
                    "Trigger", "Retrigger", "Reset", "Key Scaling", "Sustain Level", "Attack Time",
                    "Decay Time", "Release Time", "Shape", "Fade", "Invert", "Time Scale"]
    single = ["Attack", "Decay", "Sustain", "Release", "Amp Attack", "Amp Decay", "Amp Sustain", "Amp Release",
              "Noise Color", "Noise Type", "Noise Colour", "Noise Width", "Sub Osc Wave", "Sub Osc Shape",
              "Sub Osc Octave", "Ring Modulator", "Cross Mod", "FM Algorithm", "Algorithm", "Feedback FM",
              "Osc Sync", "Wavetable", "Wave Select", "Harmonic Content", "Supersaw", "Supersaw Detune",
              "Saw Level", "Pulse Level", "Square Level", "Sine Level", "Triangle Level", "Osc Mix", "Osc Balance",
              "Osc Key Sync", "Free Run", "Analog Feel", "Vintage", "Waveshaper", "Shaper Amount", "Osc Drift Amount",
              "Unison Amount", "Unison Mode", "Env Mode", "ADSR Attack", "ADSR Decay", "ADSR Sustain", "ADSR Release"]
    operators = numbered(["Op", "Operator"], range(1, 9))
    op_controls = ["Ratio", "Coarse Ratio", "Fine Ratio", "Waveform", "Env Attack", "Env Decay", "Env Sustain",
                   "Env Release", "Feedback", "Fixed", "Velocity", "Wave"]
    return [
        single,
        by_section(OSCS, osc_controls),
        by_section(ENVS, env_controls),
        by_section(operators, op_controls),
    ]


def lfo_families():
    lfo_controls = ["Rate", "Speed", "Frequency", "Depth", "Amount", "Shape", "Wave", "Waveform", "Sync",
                    "Tempo Sync", "Phase", "Start Phase", "Delay", "Fade In", "Fade", "Retrigger", "Key Sync",
                    "Trigger", "Mode", "Smooth", "Smoothing", "Swing", "Offset", "Polarity", "Bipolar", "Unipolar",
                    "Mono", "Symmetry", "Skew", "Jitter", "Random", "Chaos", "Rate Sync", "Division", "Sync Rate",
                    "Loop", "One Shot", "Destination", "Dest", "Target", "To Pitch", "To Cutoff", "To Amp",
                    "To Pan", "Level", "Gain", "Invert", "Clock", "Humanize", "Steps"]
    slots = numbered(["Mod", "Matrix", "Mod Slot", "Mod Matrix", "Modulation"], range(1, 33), styles=("{w} {n}",))
    slot_controls = ["Source", "Destination", "Dest", "Amount", "Depth", "Via", "Via Amount", "Curve", "Scale",
                     "Smooth", "Bipolar", "Active", "Target", "Control", "Amt"]
    sources = ["Velocity", "Vel", "Key", "Note", "Random", "Env 1", "Env 2", "Env 3", "Mod Env", "Filter Env",
               "Macro 1", "Macro 2", "Macro 3", "Macro 4", "Step Seq", "Sequencer", "Envelope Follower",
               "Follower", "Side Chain", "Keytrack"]
    destinations = ["Pitch", "Cutoff", "Resonance", "Amp", "Volume", "Pan", "Osc 1 Pitch", "Osc 2 Pitch",
                    "Osc 1 Shape", "Osc 2 Shape", "Wavetable", "PW", "Filter Cutoff", "Filter Res", "FX Mix",
                    "LFO 1 Rate", "LFO 2 Rate", "LFO 1 Depth", "Env Amount", "Drive", "Detune", "Morph",
                    "Position", "Noise Level", "Sub Level"]
    routings = []
    for src, dst in itertools.product(sources, destinations):
        routings.append("{} > {}".format(src, dst))
        routings.append("{} to {}".format(src, dst))
    single = ["LFO Rate", "LFO Depth", "LFO Shape", "LFO Sync", "Mod Amount", "Mod Depth", "Mod Rate",
              "Modulation Amount", "Modulation Depth", "Mod Source", "Mod Destination", "Mod Env Amount",
              "Vibrato Rate", "Vibrato Depth", "Sample & Hold", "S&H Rate", "Step Mod Rate", "Envelope Follower Amount",
              "Follower Attack", "Follower Release", "Global LFO", "Mod Curve", "Mod Smooth"]
    return [single, by_section(LFOS, lfo_controls), by_section(slots, slot_controls), routings]


def fx_families():
    effects = {
        "Reverb": ["Size", "Room Size", "Decay", "Decay Time", "Pre-Delay", "PreDelay", "Damping", "Damp",
                   "Diffusion", "Density", "Early Reflections", "Tail", "Low Cut", "High Cut", "Width", "Mix",
                   "Dry/Wet", "Wet", "Dry", "Level", "Type", "Mode", "Freeze", "Modulation", "Color", "Shimmer",
                   "Gate", "Ducking", "Send", "On"],
        "Delay": ["Time", "Time L", "Time R", "Left Time", "Right Time", "Feedback", "Sync", "Ping Pong",
                  "Ping-Pong", "Mix", "Dry/Wet", "Wet", "Level", "Low Cut", "High Cut", "HP", "LP", "Filter",
                  "Modulation", "Mod Rate", "Mod Depth", "Spread", "Width", "Ducking", "Division", "Dotted",
                  "Triplet", "Tape", "Saturation", "Freeze", "Mode", "Offset", "Send", "On"],
        "Chorus": ["Rate", "Depth", "Mix", "Feedback", "Delay", "Voices", "Width", "Spread", "Mode", "Tone",
                   "Level", "Sync", "On"],
        "Flanger": ["Rate", "Depth", "Feedback", "Mix", "Delay", "Manual", "Sync", "Phase", "Width", "On"],
        "Phaser": ["Rate", "Depth", "Feedback", "Mix", "Stages", "Frequency", "Center", "Spread", "Sync",
                   "Phase", "Width", "On"],
        "Distortion": ["Drive", "Amount", "Type", "Mode", "Tone", "Mix", "Output", "Bias", "Asymmetry", "Pre Filter",
                       "Post Filter", "Level", "On"],
        "Overdrive": ["Drive", "Tone", "Level", "Mix", "On"],
        "Saturation": ["Drive", "Amount", "Type", "Mix", "Warmth", "Output", "On"],
        "Bitcrusher": ["Bits", "Bit Depth", "Downsample", "Sample Rate", "Rate", "Mix", "Jitter", "Dither", "On"],
        "Compressor": ["Threshold", "Ratio", "Attack", "Release", "Knee", "Makeup", "Makeup Gain", "Mix",
                       "Sidechain", "Lookahead", "Auto Release", "Output", "Detector", "Mode", "Gain", "On"],
        "Comp": ["Threshold", "Ratio", "Attack", "Release", "Knee", "Makeup", "Mix", "On"],
        "Limiter": ["Threshold", "Ceiling", "Release", "Lookahead", "Gain", "On"],
        "Gate": ["Threshold", "Attack", "Hold", "Release", "Range", "Hysteresis", "On"],
        "EQ": ["Low Gain", "Low Freq", "Low Mid Gain", "Low Mid Freq", "Mid Gain", "Mid Freq", "Mid Q",
               "High Mid Gain", "High Mid Freq", "High Gain", "High Freq", "Low Cut", "High Cut", "Low Shelf",
               "High Shelf", "Output", "On"],
        "Tremolo": ["Rate", "Depth", "Shape", "Sync", "Phase", "Stereo", "On"],
        "Vibrato": ["Rate", "Depth", "Mix", "Sync", "On"],
        "Shimmer": ["Amount", "Pitch", "Feedback", "Mix", "Decay", "On"],
        "Amp": ["Gain", "Bass", "Mid", "Treble", "Presence", "Master", "Model", "Drive", "Tone", "On"],
        "Cabinet": ["Type", "Mic", "Mic Position", "Low Cut", "High Cut", "Mix", "On"],
        "Exciter": ["Amount", "Frequency", "Harmonics", "Mix", "On"],
        "Echo": ["Time", "Feedback", "Mix", "Tone", "Sync", "Wow", "Flutter", "On"],
        "Ensemble": ["Rate", "Depth", "Mix", "Voices", "On"],
        "Rotary": ["Speed", "Fast Rate", "Slow Rate", "Acceleration", "Mix", "Horn Level", "Drum Level", "On"],
        "Waveshaper": ["Drive", "Shape", "Mix", "On"],
        "Transient Shaper": ["Attack", "Sustain", "Output", "On"],
        "Multiband": ["Low Band", "Mid Band", "High Band", "Crossover Low", "Crossover High", "On"],
        "Tape": ["Saturation", "Wow", "Flutter", "Hiss", "Age", "Speed", "On"],
        "Lo-Fi": ["Amount", "Noise", "Crackle", "Bits", "Mix", "On"],
        "Granular Delay": ["Grain Size", "Density", "Pitch", "Feedback", "Mix", "On"],
        "Frequency Shifter": ["Shift", "Feedback", "Mix", "On"],
        "Pitch Shifter": ["Shift", "Semitones", "Fine", "Mix", "On"],
    }
    named = [name + " " + ctl for name, ctls in effects.items() for ctl in ctls]
    slot_controls = ["Type", "Mix", "Dry/Wet", "Amount", "Param 1", "Param 2", "Param 3", "Param 4", "Rate",
                     "Depth", "Time", "Feedback", "Drive", "Tone", "Size", "Decay", "Mode", "Sync", "Return",
                     "Order", "Bypass", "On", "Enable", "Level"]
    single = ["FX Mix", "FX Amount", "FX Level", "FX Send", "FX Return", "FX Bypass", "FX On", "FX Order",
              "Effects Mix", "Effect Amount", "Send Level", "Return Level", "Drive", "Drive Amount", "Dry/Wet",
              "Wet Level", "Dry Level", "Room", "Room Size", "Pre Delay", "Decay Time", "Feedback", "Threshold",
              "Ratio", "Makeup Gain", "Knee", "Ceiling", "Bit Depth", "Downsampling", "Crush", "Fuzz", "Grit",
              "Warmth", "Air", "Presence", "Tone", "Wow", "Flutter", "Tape Speed", "Spring Reverb", "Plate Reverb",
              "Hall Reverb", "Tape Delay", "Analog Delay", "Sidechain", "Ducking", "Pumping"]
    numbered_effects = []
    for name in ["Reverb", "Delay", "Chorus", "Distortion", "Compressor", "EQ", "Phaser", "Flanger"]:
        for n in (1, 2, 3, 4):
            for ctl in effects[name]:
                numbered_effects.append("{} {} {}".format(name, n, ctl))
    eq_bands = by_section(numbered(["Band", "EQ Band", "EQ"], range(1, 9), styles=("{w} {n}",)),
                          ["Freq", "Frequency", "Gain", "Q", "Type", "Shape", "Slope", "On", "Solo", "Dynamic"])
    abbreviations = {"Reverb": ["Rev", "Verb"], "Delay": ["Dly", "DLY"], "Chorus": ["Cho", "Chr"],
                     "Distortion": ["Dist", "Distort"], "Compressor": ["Comp", "Cmp"], "Phaser": ["Phs"],
                     "Flanger": ["Flg", "Flange"], "Bitcrusher": ["Crusher", "Bit Crush"], "Tremolo": ["Trem"]}
    abbreviated = [a + " " + ctl for name, abbrs in abbreviations.items() for a in abbrs for ctl in effects[name]]
    return [single, named, by_section(FXSLOTS, slot_controls), numbered_effects, eq_bands, abbreviated]


def master_families():
    level_words = ["Volume", "Level", "Gain", "Vol", "Output", "Out Level", "Mute", "Solo", "On", "On/Off",
                   "Enable", "Active", "Power", "Bypass", "Input", "Mix"]
    single = ["Master Volume", "Master Level", "Master Gain", "Master Output", "Master", "Main Volume", "Main Output",
              "Main Level", "Output Gain", "Output Level", "Output Volume", "Output", "Input Gain", "Input Level",
              "Input", "Volume", "Level", "Amp Level", "Amp Volume", "Amplifier Level", "Bypass", "Power", "On/Off",
              "Enable", "Global Volume", "Global Level", "Global Gain", "Overall Volume", "Trim", "Output Trim",
              "Input Trim", "Headroom", "Velocity to Volume", "Velocity Volume", "Vel to Amp", "Amp Velocity",
              "Makeup", "Auto Gain", "Mute", "Solo", "Soft Clip", "Clipper", "Dry Mix", "Wet Mix", "Mix",
              "Instrument Volume", "Patch Volume", "Program Volume", "Preset Volume", "Synth Volume",
              "Noise Level", "Noise Volume", "Sub Level", "Sub Volume", "Sub Osc Level", "Ring Mod Level",
              "Osc Level", "Osc Volume", "Oscillator Level", "Amp Gain", "VCA Level", "VCA", "Amp Env Amount",
              "Velocity Sensitivity", "Key Velocity"]
    osc_levels = by_section([o for o in OSCS if o not in ("Osc 1",)], ["Level", "Volume", "Gain", "Vol", "On",
                                                                     "Enable", "Mute", "On/Off", "Active", "Power"])
    part_levels = by_section(PARTS, level_words)
    # An effect's own switches and mix belong with the effect (FX); other sections' power switches here.
    section_switches = combine(["Filter", "LFO", "Env", "Arp", "Unison", "Noise", "Sub Osc", "Portamento", "Glide",
                                "Sequencer", "Mod Matrix", "Osc Section", "Amp Section", "Synth", "Layer",
                                "Keyboard", "Voice", "Engine"],
                               ["On", "On/Off", "Enable", "Enabled", "Bypass", "Power", "Active", "Level",
                                "Output", "Mix"])
    fx_levels = by_section(FXSLOTS, ["Level", "Output", "Input", "Gain", "Volume", "Power", "Enable"])
    return [single, osc_levels, section_switches, part_levels, fx_levels]


def wheel_families():
    sources = ["Mod Wheel", "Modwheel", "ModWheel", "MW", "Wheel", "Pitch Bend", "Pitchbend", "PB",
               "Aftertouch", "After Touch", "AT", "Channel Pressure", "Poly Aftertouch", "Poly AT", "Breath",
               "Expression", "Mod Whl"]
    targets = ["Amount", "Depth", "Range", "Dest", "Destination", "Target", "Cutoff", "Filter", "Filter Cutoff",
               "Resonance", "Vibrato", "Vibrato Depth", "LFO Depth", "LFO 1 Depth", "LFO 2 Depth", "LFO Rate",
               "LFO 1 Rate", "LFO 1 Amount", "LFO 2 Amount", "Pitch", "Volume", "Amp", "Pan", "Osc Mix", "PW",
               "Wavetable", "Morph", "FX Mix", "Drive", "Tremolo", "Brightness", "Timbre", "Env Amount", "Detune",
               "Macro 1", "Macro 2", "Curve", "Sensitivity", "Smoothing", "Polarity", "Invert"]
    joined = []
    for t in targets:
        for s in sources:
            joined.append("{} {}".format(s, t))
            joined.append("{} > {}".format(s, t))
            joined.append("{} to {}".format(s, t))
    single = ["Pitch Bend", "Pitchbend", "Modulation Wheel", "Mod Wheel Amount", "Mod Wheel Depth", "Wheel Amount",
              "Pitch Bend Up", "Pitch Bend Down", "Bend Up", "Bend Down", "Pitch Wheel", "Aftertouch",
              "Aftertouch Amount", "Aftertouch Depth", "Aftertouch Curve", "Channel Aftertouch", "Poly Pressure",
              "Breath Control", "Breath Amount", "Expression Pedal", "Sustain Pedal", "Bend Mode", "MPE Pitch Bend",
              "MPE Slide", "MPE Pressure", "Slide", "Pressure", "Pressure Amount", "Wheel Mode", "Mod Wheel Mode"]
    return [single, joined]


def pitch_families():
    controls = ["Coarse", "Fine", "Semi", "Semitone", "Semitones", "Octave", "Oct", "Transpose", "Tune",
                "Tuning", "Detune", "Cents", "Cent", "Pitch", "Fine Tune", "Coarse Tune", "Key Track", "Keytrack",
                "Drift", "Spread", "Pitch Env", "Pitch Env Amount", "Pitch Mod", "Freq", "Frequency", "Ratio Fine"]
    single = ["Master Tune", "Master Tuning", "Global Tune", "Transpose", "Global Transpose", "Octave", "Octave Shift",
              "Tune", "Fine Tune", "Coarse Tune", "Detune", "Pitch", "Pitch Env Amount", "Pitch Envelope",
              "Pitch Env Attack", "Pitch Env Decay", "Analog Drift", "Drift", "Pitch Drift", "Unison Detune",
              "Detune Amount", "Detune Spread", "Key Tracking", "Scale", "Root Note", "Microtuning", "A4 Frequency",
              "Reference Pitch", "Semitone Shift", "Pitch Random", "Random Pitch", "Bend Range", "Bend Range Up",
              "Bend Range Down", "Pitch Bend Range", "PB Range", "Stretch Tuning", "Tuning System", "Cents Offset"]
    return [single, by_section(OSCS + PARTS[:32], controls)]


def pan_families():
    controls = ["Pan", "Panning", "Pan Position", "Width", "Stereo Width", "Stereo", "Spread", "Balance",
                "Pan Mod", "Pan Spread", "Auto Pan"]
    single = ["Pan", "Panning", "Master Pan", "Global Pan", "Balance", "Stereo Width", "Width", "Stereo Spread",
              "Stereo", "Stereo Mode", "Mid/Side", "Mid Level", "Side Level", "Haas", "Haas Delay", "Mono Bass",
              "Bass Mono", "Voice Pan", "Unison Spread", "Unison Width", "Stereo Spread Amount", "Pan Law",
              "Pan Random", "Random Pan", "Pan Spread", "Stereo Phase", "Imager", "Stereo Image", "Auto Pan",
              "Autopan Rate", "Autopan Depth", "Pan Key Track", "Key Pan", "Velocity Pan", "Rotation"]
    return [single, by_section(OSCS + PARTS + FXSLOTS, controls)]


def filter_families():
    controls = ["Cutoff", "Freq", "Frequency", "Resonance", "Reso", "Res", "Q", "Type", "Mode", "Slope", "Drive",
                "Env Amount", "Env Amt", "Env Depth", "Key Track", "Keytrack", "Key Follow", "Velocity",
                "Vel Sens", "Morph", "Poles", "Routing", "Balance", "Notch", "Bandwidth", "Formant", "Vowel",
                "Comb", "Attack", "Decay", "Sustain", "Release", "LFO Amount", "Cutoff Mod", "Fat", "Saturation"]
    single = ["Cutoff", "Resonance", "Filter Cutoff", "Filter Resonance", "Filter Type", "Filter Mode",
              "Filter Slope", "Filter Drive", "Filter Env", "Filter Env Amount", "Filter Key Track",
              "Filter Velocity", "Filter Routing", "Filter Attack", "Filter Decay", "Filter Sustain",
              "Filter Release", "Filter Env Attack", "Filter Env Decay", "Filter Env Sustain", "Filter Env Release",
              "HPF", "LPF", "BPF", "HP Cutoff", "LP Cutoff", "HP Resonance", "LP Resonance", "Highpass",
              "Lowpass", "Bandpass", "High Pass", "Low Pass", "Band Pass", "Notch", "Formant", "Vowel", "Comb Filter",
              "Ladder", "SVF", "Emphasis", "Brilliance", "Contour", "Cutoff Env", "Res", "Reso", "Q"]
    return [single, by_section(FILTERS, controls)]


def arp_families():
    controls = ["On", "Mode", "Rate", "Octaves", "Octave", "Gate", "Swing", "Hold", "Latch", "Direction",
                "Pattern", "Steps", "Length", "Velocity", "Sync", "Division", "Repeat", "Order", "Range", "Shuffle"]
    single = ["Arpeggiator", "Arp", "Arp On", "Arp Mode", "Arp Rate", "Arp Octaves", "Arp Gate", "Arp Swing",
              "Arp Hold", "Arp Latch", "Arp Pattern", "Arp Direction", "Arp Velocity", "Arp Sync", "Arp Length",
              "Arp Steps", "Arpeggio", "Clip Player", "Clip Player On", "Clip Player Mode", "Clip Player Rate",
              "Clip Player Sync", "Clip Player Length"]
    steps = by_section(["Arp Step {}".format(n) for n in range(1, 33)], ["Velocity", "Gate", "On", "Note", "Tie",
                                                                                      "Octave", "Length"])
    clip = by_section(["Clip Player"], ["Gate", "Swing", "Transpose Lock", "Loop", "Start", "End", "Speed",
                                        "Velocity", "Quantize", "Slot", "Hold", "Retrigger"])
    return [single, by_section(["Arp", "Arpeggiator", "Arp 1", "Arp 2"], controls), clip, steps]


def portamento_families():
    controls = ["Glide", "Portamento", "Porta", "Glide Time", "Porta Time", "Glide Amount", "Glide Mode"]
    single = ["Portamento", "Glide", "Glide Time", "Porta", "Porta Time", "Portamento Time", "Portamento Rate",
              "Glide Rate", "Glide Mode", "Porta Mode", "Portamento Mode", "Legato Glide", "Glide Curve",
              "Porta Curve", "Glide On", "Portamento On", "Auto Glide", "Glide Legato", "Constant Time Glide",
              "Glide Range", "Slide Time", "Glissando", "Fingered Portamento", "Glide Sync", "Porta Sync"]
    return [single, by_section(OSCS + PARTS[:16], controls)]


def voice_families():
    single = ["Polyphony", "Voice Mode", "Voices", "Voice Count", "Mono", "Mono Mode", "Poly", "Poly Mode",
              "Legato", "Legato Mode", "Note Priority", "Voice Steal", "Voice Stealing", "Max Voices",
              "Number of Voices", "Play Mode", "Key Mode", "Mono Legato", "Mono Retrigger", "Unison Voices Count",
              "Voice Allocation", "Voice Assign", "Polyphony Limit", "Duophonic", "Paraphonic", "Poly Voices",
              "Note Stealing", "Last Note Priority", "Low Note Priority", "High Note Priority"]
    return [single]


def other_families():
    cc = ["MIDI CC {}".format(n) for n in range(0, 128)] + ["CC {}".format(n) for n in range(0, 128)] \
        + ["CC#{}".format(n) for n in range(0, 128)] + ["Controller {}".format(n) for n in range(0, 128)]
    macros = numbered(["Macro", "MACRO", "Control", "Knob", "Slider", "Assign"], range(1, 17), styles=("{w} {n}",))
    macro_ctl = by_section(["Macro {}".format(n) for n in range(1, 17)], ["Min", "Max", "Curve", "Amount", "Value",
                                                                        "Target", "Source", "Smoothing"])
    step_ctl = by_section(STEPS, ["Note", "Velocity", "Gate", "Length", "Probability", "Chance", "Accent", "Slide",
                                  "Tie", "Ratchet", "Repeat", "Active", "Value", "Cutoff", "Offset", "Condition"])
    pad_ctl = by_section(numbered(["Pad", "Drum", "Sample", "Slice"], range(1, 33), styles=("{w} {n}",)),
                         ["Start", "End", "Decay", "Choke", "Choke Group", "Reverse", "Loop", "Loop Start",
                          "Loop End", "Velocity Sens", "Root Key", "Key", "MIDI Note", "Output Bus", "Mute Group",
                          "Play Mode", "Hold", "Crossfade", "Fade In", "Fade Out", "Stretch", "Warp"])
    zone_ctl = by_section(["Zone {}".format(n) for n in range(1, 33)] + ["Layer {}".format(n) for n in range(1, 9)],
                          ["Key Low", "Key High", "Vel Low", "Vel High", "Root Key", "Sample Start", "Sample End",
                           "Loop Mode", "MIDI Channel", "Program", "Group", "Priority", "Round Robin",
                           "Low Key", "High Key", "Low Vel", "High Vel"])
    track_ctl = by_section(["Track {}".format(n) for n in range(1, 33)] + ["Part {}".format(n) for n in range(1, 17)],
                           ["Arm", "Select", "MIDI Channel", "Program", "Bank", "Key Range Low", "Key Range High",
                            "Velocity Curve", "Note Offset", "Swing", "Length", "Direction", "Clock Div"])
    misc = ["Preset", "Program", "Bank", "Program Change", "Bank Select", "Patch", "Category", "Quality",
            "Oversampling", "Oversample", "HQ Mode", "Random Seed", "Seed", "Tempo", "BPM", "Sync Mode", "Clock",
            "Swing", "Shuffle", "Groove", "Humanize", "Velocity Curve", "Key Range Low", "Key Range High",
            "Note Range", "MIDI Channel", "Channel", "Sample Start", "Sample End", "Loop Start", "Loop End",
            "Loop Mode", "Loop", "Reverse", "Root Key", "Grain Size", "Grain Density", "Grain Position",
            "Grain Spray", "Grain Jitter", "Density", "Position", "Scan", "Freeze", "Randomize", "Random",
            "Scene", "Morph XY", "XY Pad X", "XY Pad Y", "X", "Y", "Chord", "Chord Mode", "Chord Type", "Strum",
            "Strum Time", "Sequencer Rate", "Sequencer Length", "Sequencer On", "Seq Rate", "Seq Length",
            "Pattern", "Pattern Length", "Pattern Select", "Step Count", "Steps", "Accent", "Accent Amount",
            "Slide", "Velocity", "Vel Sens", "Note", "Trigger", "Retrig", "Sustain Pedal Mode", "Damper",
            "Hammer", "Key Noise", "Release Noise", "Body", "String", "Pluck", "Bow", "Blow", "Strike",
            "Exciter Type", "Resonator", "Material", "Stiffness", "Tension", "Damping", "Brightness Control",
            "Character", "Flavor", "Vintage Mode", "Analog Mode", "Voicing", "Model", "Engine", "Algorithm Select"]
    slot_ctl = by_section(["Slot {}".format(n) for n in range(1, 17)] + ["Scene {}".format(n) for n in range(1, 9)],
                          ["Morph", "Select", "Active", "Program", "Recall", "Store", "Blend", "Crossfade"])
    op_ctl = by_section(numbered(["Op", "Operator"], range(1, 9), styles=("{w} {n}",)),
                        ["Rate 1", "Rate 2", "Rate 3", "Rate 4", "Level 1", "Level 2", "Level 3", "Level 4",
                         "Break Point", "Left Depth", "Right Depth", "Left Curve", "Right Curve", "Rate Scaling",
                         "Osc Mode", "AM Sens"])
    params = ["Param {}".format(n) for n in range(1, 257)] + ["Parameter {}".format(n) for n in range(1, 257)]
    drums = by_section(["Kick", "Snare", "Clap", "Rim", "Rimshot", "Closed Hat", "Open Hat", "Hi-Hat", "Tom Low",
                        "Tom Mid", "Tom High", "Cowbell", "Crash", "Ride", "Cymbal", "Shaker", "Tambourine", "Conga",
                        "Bongo", "Clave"],
                       ["Decay", "Tone", "Snap", "Attack", "Click", "Sweep", "Length", "Choke", "Accent", "Body",
                        "Noise", "Punch", "Mute", "Sample", "Velocity", "Tuning Mode"])
    lanes = by_section(["Seq {} Step {}".format(s, n) for s in (1, 2) for n in range(1, 33)],
                       ["Note", "Velocity", "Gate", "Length", "Probability", "Mod"])
    controls = numbered(["Knob", "Button", "Switch", "Fader"], range(17, 33), styles=("{w} {n}",))
    return [misc, cc, macros, macro_ctl, step_ctl, pad_ctl, zone_ctl, track_ctl, slot_ctl, op_ctl, drums, lanes,
            controls, params]


FAMILIES = {
    # Smaller, more specific groups claim their names first.
    "VOICE / POLY": voice_families,
    "PORTAMENTO": portamento_families,
    "ARP / CLIP": arp_families,
    "FILTER": filter_families,
    "PAN/WIDTH": pan_families,
    "PITCH / TUNE": pitch_families,
    "MOD WHEEL / PITCH BEND": wheel_families,
    "SYNTH": synth_families,
    "LFO / MOD": lfo_families,
    "MASTER & VOLUME": master_families,
    "FX": fx_families,
    "OTHER": other_families,
}


# --------------------------------------------------------------------------------------------------


def clean(name):
    name = re.sub(r"\s+", " ", name).strip()
    if not name or len(name) > MAX_NAME_LENGTH:
        return None
    if any(c in name for c in ",\"") or any(ord(c) < 0x20 or ord(c) > 0x7E for c in name):
        return None
    return name


def interleave(families):
    """One name from each family in turn, so every family is represented before any is exhausted."""
    iterators = [iter(f) for f in families]
    while iterators:
        alive = []
        for it in iterators:
            value = next(it, None)
            if value is not None:
                yield value
                alive.append(it)
        iterators = alive


def variant_spellings(name):
    """Other letter cases that plug-ins use for the same name."""
    return [name.upper(), name.lower(), name.title()]


def build_rows():
    taken = set(KEYWORD_RULE_NAMES)
    rows = []

    for group, families in FAMILIES.items():
        doubles, triples = CASE_VARIANTS[group]
        extra_rows = doubles + 2 * triples
        wanted = GROUP_ROWS[group] - extra_rows
        chosen = []

        for raw in interleave(families()):
            name = clean(raw)
            if name is None or name.lower() in taken:
                continue
            taken.add(name.lower())
            chosen.append(name)
            if len(chosen) == wanted:
                break

        if len(chosen) < wanted:
            sys.exit("{}: only {} names for {} rows".format(group, len(chosen), wanted))

        group_rows = list(chosen)
        # Case variants of the first names that have a spelling differing in case.
        repeated = 0
        for name in chosen:
            if repeated == doubles + triples:
                break
            spellings = [s for s in dict.fromkeys(variant_spellings(name)) if s != name and clean(s)]
            copies = 2 if repeated < triples else 1
            if len(spellings) < copies:
                continue
            group_rows.extend(spellings[:copies])
            repeated += 1

        if repeated < doubles + triples:
            sys.exit("{}: not enough names for case variants".format(group))

        rows.extend((group, name) for name in group_rows)

    rows.sort(key=lambda r: (r[0], r[1].lower(), r[1]))
    return rows


def main():
    rows = build_rows()
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(os.path.dirname(here), "parameter_groups.csv")
    lines = [HEADER] + ["{},,{}".format(group, name) for group, name in rows]
    data = "".join(line + "\r\n" for line in lines).encode("ascii")
    with open(target, "wb") as f:
        f.write(data)
    print("{}: {} rows, {} bytes".format(target, len(rows), len(data)))


if __name__ == "__main__":
    main()
