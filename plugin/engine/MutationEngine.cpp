#include "engine/MutationEngine.h"

#include <cmath>
#include <string>
#include <string_view>

namespace
{
// Level, mix, bypass and similar controls: a random move of these is never musical.
const juce::StringArray kExcludedTokens{"volume", "gain",   "master", "level", "output", "dry/wet", "dry wet", "mix",
                                        "bypass", "enable", "on/off", "power", "mute",   "midi cc", "cc "};

// Names are matched as UTF-8 bytes: a substring of the bytes is a substring of the text, and
// this is several times faster than juce::String::contains over thousands of parameters.
std::vector<std::string> toUtf8 (const juce::StringArray& tokens)
{
    std::vector<std::string> result;
    result.reserve ((size_t) tokens.size());

    for (const auto& token : tokens)
        result.emplace_back (token.toStdString());

    return result;
}

const std::vector<std::string> kExcludedTokensUtf8 = toUtf8 (kExcludedTokens);

// MIDI controller parameters are the host's business, not a sound to explore: the list shows
// them not at all, so they could never be locked.
const std::vector<std::string> kMidiControllerTokensUtf8{"midi cc", "cc ", " cc"};

bool containsAny (const juce::String& text, const std::vector<std::string>& tokens)
{
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    for (const auto& token : tokens)
        if (bytes.find (token) != std::string_view::npos)
            return true;

    return false;
}
} // namespace

MutationEngine::MovableParameters MutationEngine::findMovable (const juce::AudioProcessor& processor)
{
    MovableParameters found;
    const auto& params = processor.getParameters();

    for (int i = 0; i < params.size(); ++i)
    {
        const auto* param = params.getUnchecked (i);

        if (param == nullptr)
            continue;

        auto name = lowerCaseName (*param);

        if (!isMovable (*param, name))
            continue;

        const auto excluded = isNameExcluded (name);
        found.push_back ({i, std::move (name), excluded});
    }

    return found;
}

const MutationEngine::MovableParameters& MutationEngine::decideMovable (juce::AudioProcessor* processor)
{
    // Read before the parameters: an announcement made while they are read is decided again.
    decidedAnnouncements = parameterInfoAnnouncements != nullptr ? parameterInfoAnnouncements->load() : 0;
    decidedFor = processor;
    decidedParameterCount = processor != nullptr ? processor->getParameters().size() : 0;
    movable = processor != nullptr ? findMovable (*processor) : MovableParameters();

    movableIndex.assign ((size_t) decidedParameterCount, false);

    for (const auto& candidate : movable)
        movableIndex[(size_t) candidate.index] = true;

    return movable;
}

void MutationEngine::watchParameterInfo (const std::atomic<juce::uint32>* announcements) noexcept
{
    parameterInfoAnnouncements = announcements;
}

const MutationEngine::MovableParameters& MutationEngine::movableOf (juce::AudioProcessor& processor)
{
    if (decidedFor != &processor || decidedParameterCount != processor.getParameters().size() ||
        (parameterInfoAnnouncements != nullptr && parameterInfoAnnouncements->load() != decidedAnnouncements))
        decideMovable (&processor);

    return movable;
}

MutationEngine::Snapshot MutationEngine::takeSnapshot (juce::AudioProcessor* processor)
{
    Snapshot snapshot;
    const auto& params = processor->getParameters();
    const auto& candidates = movableOf (*processor);
    snapshot.reserve (candidates.size());

    for (const auto& candidate : candidates)
        if (auto* param = params[candidate.index])
            snapshot.push_back ({param, param->getValue()});

    return snapshot;
}

int MutationEngine::applySnapshot (const Snapshot& snapshot)
{
    int written = 0;

    for (const auto& entry : snapshot)
    {
        if (entry.param == nullptr)
            continue;

        // Movable when the snapshot was taken, but the plug-in may have changed its mind since.
        const auto index = entry.param->getParameterIndex();

        if (index < 0 || (size_t) index >= movableIndex.size() || !movableIndex[(size_t) index])
            continue;

        entry.param->beginChangeGesture();
        entry.param->setValue (entry.normalisedValue);
        entry.param->endChangeGesture();
        ++written;
    }

    return written;
}

bool MutationEngine::isNameExcluded (const juce::String& lowerCaseName)
{
    return containsAny (lowerCaseName, kExcludedTokensUtf8);
}

void MutationEngine::push (std::vector<Snapshot>& stack, Snapshot snapshot)
{
    stack.push_back (std::move (snapshot));

    if (stack.size() > maxHistory)
        stack.erase (stack.begin());
}

std::optional<int> MutationEngine::readLockIndex (const juce::String& text) noexcept
{
    if (text.isEmpty())
        return std::nullopt;

    int index = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < '0' || c > '9')
            return std::nullopt;

        index = index * 10 + (int) (c - '0');

        if (!isLockableIndex (index))
            return std::nullopt;
    }

    return index;
}

float MutationEngine::limitIntensity (float fraction)
{
    // NaN fails every comparison, so a plain clamp would let it through.
    if (std::isnan (fraction))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, fraction);
}

juce::String MutationEngine::lowerCaseName (const juce::AudioProcessorParameter& param)
{
    return param.getName (256).toLowerCase();
}

bool MutationEngine::isMovable (const juce::AudioProcessorParameter& parameter)
{
    return isMovable (parameter, lowerCaseName (parameter));
}

bool MutationEngine::isMovable (const juce::AudioProcessorParameter& param, const juce::String& lowerName)
{
    // A host that writes a parameter the plug-in does not let it change breaks the plug-in's
    // format: plug-ins assert on it, or take a meter's value or their own set-up from it.
    return param.isAutomatable() && lowerName.isNotEmpty() && !containsAny (lowerName, kMidiControllerTokensUtf8);
}

void MutationEngine::moveParameter (juce::AudioProcessorParameter& param)
{
    const float v = param.getValue();
    const float r = random.nextFloat();
    // The member is public; a NaN written there would otherwise pass the clamp below.
    const float s = limitIntensity (intensity);

    param.beginChangeGesture();
    const float n = juce::jlimit (0.0f, 1.0f, v + ((r + r) - 1.0f) * s);
    // The plain setter: listeners hear the gesture, not a host notification per value.
    param.setValue (n);
    param.endChangeGesture();
}

int MutationEngine::mutate (juce::AudioProcessor* processor)
{
    return mutateWhere (processor, [] (const MovableParameter& param) { return !param.excluded; });
}

int MutationEngine::mutateFiltered (juce::AudioProcessor* processor, const juce::StringArray& tokens)
{
    if (tokens.isEmpty())
        return 0;

    // The exclusion list does not apply: a group's die moves its level or bypass controls too.
    const auto tokensUtf8 = toUtf8 (tokens);
    return mutateWhere (processor, [&tokensUtf8] (const MovableParameter& param)
                        { return containsAny (param.lowerName, tokensUtf8); });
}

void MutationEngine::keepLocksBelow (int parameterCount)
{
    lockedParams.erase (lockedParams.lower_bound (juce::jmax (0, parameterCount)), lockedParams.end());
}

template <typename Predicate>
int MutationEngine::mutateWhere (juce::AudioProcessor* processor, Predicate shouldMove)
{
    if (processor == nullptr || processor->getParameters().isEmpty())
        return 0;

    push (undoStack, takeSnapshot (processor));
    redoStack.clear();

    const auto& params = processor->getParameters();
    auto lock = lockedParams.begin();
    int count = 0;

    for (const auto& candidate : movableOf (*processor))
    {
        // The locks and the candidates both ascend: one walk beside the other finds each lock.
        while (lock != lockedParams.end() && *lock < candidate.index)
            ++lock;

        if (lock != lockedParams.end() && *lock == candidate.index)
            continue;

        auto* param = params[candidate.index];

        if (param == nullptr || !shouldMove (candidate))
            continue;

        moveParameter (*param);
        ++count;
    }

    return count;
}

int MutationEngine::undo (juce::AudioProcessor* processor)
{
    if (processor == nullptr || undoStack.empty())
        return 0;

    // The snapshot decides for the processor as it is now, which the writes then follow.
    push (redoStack, takeSnapshot (processor));
    const auto written = applySnapshot (undoStack.back());
    undoStack.pop_back();
    return written;
}

int MutationEngine::redo (juce::AudioProcessor* processor)
{
    if (processor == nullptr || redoStack.empty())
        return 0;

    push (undoStack, takeSnapshot (processor));
    const auto written = applySnapshot (redoStack.back());
    redoStack.pop_back();
    return written;
}

void MutationEngine::clearHistory()
{
    undoStack.clear();
    redoStack.clear();
    decideMovable (nullptr);
}
