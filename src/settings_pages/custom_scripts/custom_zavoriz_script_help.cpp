/*
 * Supplies the help text for script writers as one Markdown string built into the program, so
 * showing it needs no file or resource lookup. The text explains the two kinds of script, the
 * keyed maps they read and the map they return, with Dart samples in fenced blocks. A single
 * function decodes the literal and strips its ends; it takes no input and keeps no state, so calls
 * can come in any order.
 */
#include "settings_pages/custom_scripts/custom_zavoriz_script_help.h"

namespace zavoriz {

// Builds a new string from the literal on each call and has no failure path. The text restates
// rules kept elsewhere, so it has to change along with them: the editor's name check wants the
// script name to be the name of a function in the code, and result variables carry the "custom."
// prefix that the samples write out in full.
QString customZavorizScriptHelpMarkdown()
{
    // The raw literal ends only at `)md"`, so quotes, brackets and backslashes need no escaping,
    // but that sequence must not occur in the text. Line starts count: four spaces of indent would
    // turn prose into a Markdown code block, while the two before the first samples keep them
    // inside their list items. fromUtf8 is needed for characters such as × and ². trimmed() drops
    // the line breaks just inside the delimiters and leaves inner spacing alone. In the hr_tss
    // sample, 3600 s at an average of 124 gives 124 / 155 = 0.8, weighted to 0.512, and a score of
    // about 26.2.
    return QString::fromUtf8(R"md(
# Zavoriz Scripting Help

Zavoriz scripts allow you to perform custom calculations and data transformations. Scripts are written in a Dart-like syntax and operate on data maps.

## Script Structure

Scripts are functions that take one or more `Map<String, dynamic>` arguments describing their context (a training session, or a date with its data). The function name in your script **must match** the Script Name you enter in the editor. There are two types of scripts:

- **Session Scripts**: Process individual training session data. A session script is called once per session with that session's data. Signature: `dynamic scriptName(Map<String, dynamic> session, Map<String, dynamic> preSelectedVariables)`

  ```dart
  // Example: Calculate a value based on session distance
  // Script Name: mySessionScript
  dynamic mySessionScript(Map<String, dynamic> session) {
    // Access session data using keys like session['polar.training.distance']
    // Access pre-selected variables like preSelectedVariables['myVar']
    final distance = session['polar.training.distance'];
    if (distance is num) {
      return {"custom.my_custom_distance": distance * 1.1};
    }
    return null;
  }
  ```

- **Date Scripts**: Process data aggregated by date. A date script receives the values of a day and can look at the days before it. Signature: `dynamic scriptName(Map<String, dynamic> dateData)`

  ```dart
  // Example: Modify a value based on daily sleep score
  // Script Name: myDateScript
  dynamic myDateScript(Map<String, dynamic> dateData) {
    final score = dateData['oura.sleep.score'];
    if (score is num && score < 70) {
      return {"custom.my_estimate": "Needs more rest"};
    }
    return {"custom.my_estimate": "Well rested"};
  }
  ```

## Available Data

The input maps (`session`, `dateData` or `sessionSample`) hold the metrics of the context. Their keys depend on where the data comes from, for example `'polar.training.distance'`, `'garmin.activity.steps'` or `'oura.sleep.hr_average'`. Find the keys you need by inspecting your data or by looking at the variable suggestions of the metric editors.

## Return Values

- Return a `Map<String, dynamic>`: either the input map with your fields added, or a new map holding only your results.

## Example Scripts

Here are a few more examples:

### Example 1: Custom rTSS (Heart Rate Training Stress Score)

This script computes a training stress score from heart rate. It converts the session's duration to hours, works out an intensity factor from the average heart rate and a threshold heart rate, and weights that factor step by step by heart-rate zone.

```dart
// Script Name: hr_tss
Map<String, dynamic> hr_tss(Map<String, dynamic> session) {
  /*
    TSS = (duration_hours × intensity_factor²) × 100
    intensity_factor = average_hr / threshold_hr
  */
  final durationSeconds = session["garmin.training.duration"] ?? 0.0;
  final averageHr = session["garmin.training.hr_average"] ?? 0.0;
  final thresholdHr = 155.0;
  final maxHr = 190.0;

  final durationHours = durationSeconds / 3600;
  var intensityFactor = averageHr / thresholdHr;
  if (intensityFactor <= 0.82) {
    intensityFactor = intensityFactor * 0.64;
  } else if (intensityFactor <= 0.89) {
    intensityFactor = intensityFactor * 0.76;
  } else if (intensityFactor <= 0.94) {
    intensityFactor = intensityFactor * 0.84;
  } else {
    intensityFactor = intensityFactor * 0.92;
  }
  final intensityPercent = averageHr / maxHr * 100;
  final tss = durationHours * intensityFactor * intensityFactor * 100;
  final hrReserve = maxHr - averageHr;
  final tssPerHour = tss / durationHours;

  return {
    'custom.hr_tss': tss,
    'duration_hours': durationHours,
    'average_hr': averageHr,
    'custom.threshold_hr': thresholdHr,
    'intensity_factor': intensityFactor,
    'intensity_percent': intensityPercent,
    'hr_reserve': hrReserve,
    'custom.tss_per_hour': tssPerHour,
  };
}
```

## Important Notes:

- **Function Name**: The name of your main function must match the Script Name.
- **Error Handling**: Check values for null and for their type before calculating with them, and handle missing data gracefully.
- **Performance**: Scripts run for each data point, so keep them efficient.
- **Data Keys**: Keys such as `session['polar.training.distance']` and `dateData['oura.sleep.score']` depend on your connected integrations and on the data being processed.
)md").trimmed();
}

}  // namespace zavoriz
