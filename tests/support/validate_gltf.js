// Runs the Khronos glTF validator on one file and prints its report as
// JSON; exits 0 when the report holds no error, 1 when it does, 2 when the
// file cannot be validated.
const fs = require('fs');
const validator = require('gltf-validator');

const bytes = new Uint8Array(fs.readFileSync(process.argv[2]));
validator.validateBytes(bytes, {maxIssues: 100})
    .then((report) => {
      console.log(JSON.stringify(report.issues, null, 1));
      process.exit(report.issues.numErrors === 0 ? 0 : 1);
    })
    .catch((error) => {
      console.error(error);
      process.exit(2);
    });
