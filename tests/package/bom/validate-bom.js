// Checks a bill of materials as a compliance tool reads it: valid CycloneDX
// 1.5 JSON by CycloneDX's own strict validator and schema, every licence
// expression valid SPDX (licence and exception identifiers from SPDX's
// lists, or LicenseRef-), and in agreement with THIRD-PARTY-NOTICES: the
// parts its section 0 lists for the platform are exactly the components,
// with their versions and licences, and each LicenseRef names a text the
// notices quote.
//
//   node validate-bom.js BOM NOTICES PLATFORM   (PLATFORM: Linux or Windows)
'use strict';
const fs = require('fs');
const CDX = require('@cyclonedx/cyclonedx-library');
const parseExpression = require('spdx-expression-parse');

const [bomFile, noticesFile, platform] = process.argv.slice(2);
if (!platform) {
    console.error('usage: node validate-bom.js BOM NOTICES PLATFORM');
    process.exit(2);
}
const problems = [];
const text = fs.readFileSync(bomFile, 'utf8');

async function main() {
    const schemaErrors = await new CDX.Validation.JsonStrictValidator(CDX.Spec.Version.v1dot5).validate(text);
    if (schemaErrors !== null)
        for (const error of Array.isArray(schemaErrors) ? schemaErrors : [schemaErrors])
            problems.push(`not valid CycloneDX 1.5: ${error.instancePath ?? ''} ${error.message ?? JSON.stringify(error)}`);
    const bom = JSON.parse(text);

    const licenceRefs = new Set();
    const collectRefs = (node) => {
        if (node.license) licenceRefs.add(node.license);
        if (node.conjunction) { collectRefs(node.left); collectRefs(node.right); }
    };
    const parts = [bom.metadata.component, ...(bom.components || [])];
    for (const part of parts) {
        for (const licence of part.licenses || []) {
            if (licence.expression === undefined) continue;
            try {
                collectRefs(parseExpression(licence.expression));
            } catch (error) {
                problems.push(`${part.name}: '${licence.expression}' is not an SPDX expression (${error.message})`);
            }
        }
        if (!part.version) problems.push(`${part.name} has no version`);
        if (!(part.licenses || []).length) problems.push(`${part.name} has no licence`);
    }
    if (bom.metadata.properties?.find((p) => p.name === 'valdrin:platform')?.value !== platform)
        problems.push(`the bill of materials is not the ${platform} build's`);

    // Section 0 of the notices: "PLATFORM PART VERSION EXPRESSION" rows.
    const notices = fs.readFileSync(noticesFile, 'utf8').replace(/\r/g, '');
    const section = notices.split(/\n0\. [^\n]*\n-+\n/)[1]?.split(/\n\n\n/)[0];
    if (!section) {
        problems.push('THIRD-PARTY-NOTICES has no section 0 listing the parts');
    } else {
        const row = (name, version, expression) => `${name} ${version} ${expression}`;
        const listed = section.split('\n')
            .map((line) => line.match(/^ {4}(all|Linux|Windows) +(\S+) +(\S+) +(.+)$/))
            .filter((match) => match && (match[1] === 'all' || match[1] === platform))
            .map((match) => row(match[2], match[3], match[4]))
            .sort();
        const components = (bom.components || [])
            .map((c) => row(c.name, c.version, (c.licenses || []).map((l) => l.expression || l.license?.id).join(' AND ')))
            .sort();
        for (const missing of components.filter((c) => !listed.includes(c)))
            problems.push(`THIRD-PARTY-NOTICES does not list the component '${missing}'`);
        for (const extra of listed.filter((l) => !components.includes(l)))
            problems.push(`THIRD-PARTY-NOTICES lists '${extra}', which the bill of materials has not`);
    }
    for (const ref of [...licenceRefs].filter((id) => id.startsWith('LicenseRef-'))) {
        if (!notices.includes(`License: ${ref.slice('LicenseRef-'.length)}\n`))
            problems.push(`THIRD-PARTY-NOTICES quotes no text for ${ref} ("License: ${ref.slice(11)}")`);
    }

    for (const problem of problems) console.error(`validate-bom: ${bomFile}: ${problem}`);
    if (problems.length) process.exit(1);
    console.log(`validate-bom: ${bomFile}: CycloneDX 1.5, ${bom.components.length} components, agrees with the notices`);
}
main().catch((error) => { console.error(`validate-bom: ${error.stack}`); process.exit(1); });
