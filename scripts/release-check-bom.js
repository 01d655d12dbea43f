// Validates a CycloneDX 1.6 JSON bill of materials against the format's own schema,
// with the CycloneDX project's library (scripts/bootstrap.sh installs it into
// /var/cache/corvane/cyclonedx; CORVANE_CYCLONEDX_DIR names another folder).
//   node release-check-bom.js FILE
'use strict';
const fs = require('fs');
const path = require('path');

// The format version the release writes; the library's schema of that version checks it.
const FORMAT_VERSION = '1.6';

const folder = process.env.CORVANE_CYCLONEDX_DIR || '/var/cache/corvane/cyclonedx';
let CDX;
try {
  CDX = require(path.join(folder, 'node_modules', '@cyclonedx', 'cyclonedx-library'));
} catch (e) {
  console.error(`release-check-bom: the CycloneDX library is not in ${folder} (bash scripts/bootstrap.sh installs it): ${e.message}`);
  process.exit(2);
}
const file = process.argv[2];
if (!file) {
  console.error('usage: node release-check-bom.js FILE');
  process.exit(2);
}
const text = fs.readFileSync(file, 'utf8');
let version;
try {
  version = JSON.parse(text).specVersion;
} catch (e) {
  console.error(`${file}: not JSON: ${e.message}`);
  process.exit(1);
}
if (version !== FORMAT_VERSION) {
  console.error(`${file}: format version ${JSON.stringify(version)}, not ${FORMAT_VERSION}`);
  process.exit(1);
}
new CDX.Validation.JsonStrictValidator(FORMAT_VERSION).validate(text).then(
  (errors) => {
    if (errors === null) {
      console.log(`${file}: a valid CycloneDX ${FORMAT_VERSION} document`);
      return;
    }
    for (const error of errors) {
      console.error(`${file}: ${error.instancePath || '/'} ${error.message}`);
    }
    process.exit(1);
  },
  (error) => {
    console.error(`${file}: the validator could not run: ${error.message}`);
    process.exit(2);
  });
