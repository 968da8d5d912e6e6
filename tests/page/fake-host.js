// The host's side of JUCE 8's front-end protocol, run inside the page before any of its scripts.
// Installed as an init script; `config` comes from harness.mjs. The page sends invoke messages
// through window.__JUCE__.postMessage; this host records each call and answers it as scripted
// with a "__juce__complete" event, later, never, or not at all because sending failed.
// Its record hangs on window.__JUCE__ (not enumerable), so it adds no global of its own.
(config) => {
  const record = { calls: [], events: [], behaviours: {}, counts: {} };

  const decode = (behaviour) => {
    if (behaviour && behaviour.answerSource) {
      // A function written in the test, carried as its source text.
      return { ...behaviour, answer: (0, eval)("(" + behaviour.answerSource + ")") };
    }
    return behaviour;
  };
  const setBehaviour = (name, behaviour) => { record.behaviours[name] = decode(behaviour); };
  for (const [name, behaviour] of Object.entries(config.behaviours)) setBehaviour(name, behaviour);

  // Answers that are due at once still arrive after the call returned, as the real host's do;
  // a message channel keeps them out of the page's (possibly fake) timers.
  const soon = (fn) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); fn(); };
    channel.port2.postMessage(null);
  };

  const complete = (entry, result) => {
    if (entry.answered) return false;
    entry.answered = true;
    entry.result = result === undefined ? null : result;
    window.__JUCE__.backend.emitByBackend("__juce__complete",
                                          JSON.stringify({ promiseId: entry.resultId, result: entry.result }));
    return true;
  };

  const behaviourFor = (name, count) => {
    let behaviour = record.behaviours[name];
    if (behaviour === undefined) behaviour = config.functions.includes(name) ? { result: null } : { never: true };
    if (behaviour && Array.isArray(behaviour.sequence)) {
      const steps = behaviour.sequence.map(decode);
      behaviour = steps[Math.min(count, steps.length) - 1];
    }
    return behaviour || { result: null };
  };

  const invoke = ({ name, params, resultId }) => {
    const count = (record.counts[name] = (record.counts[name] || 0) + 1);
    const behaviour = behaviourFor(name, count);
    const entry = { name, params, resultId, at: Date.now(), answered: false, failed: false, result: undefined };
    record.calls.push(entry);

    if (behaviour.fail) {
      entry.failed = true;
      throw new Error("the host could not be reached");
    }
    if (behaviour.never) return;

    const answer = () => complete(entry, behaviour.answer ? behaviour.answer(params, count) : behaviour.result);
    if (behaviour.delay > 0) setTimeout(answer, behaviour.delay);
    else soon(answer);
  };

  window.__JUCE__ = {
    initialisationData: {
      __juce__platform: [],
      __juce__functions: config.functions.slice(),
      __juce__registeredGlobalEventIds: [],
      __juce__sliders: [],
      __juce__toggles: [],
      __juce__comboBoxes: [],
    },
    postMessage(text) {
      const message = JSON.parse(text);
      if (message.eventId === "__juce__invoke") invoke(message.payload);
      else record.events.push(message);
    },
  };

  Object.defineProperty(window.__JUCE__, "fakeHost", {
    enumerable: false,
    value: {
      record,
      setBehaviour,
      complete(resultId, result) {
        const entry = record.calls.find((c) => c.resultId === resultId);
        return !!entry && complete(entry, result);
      },
    },
  });
}
