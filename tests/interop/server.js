'use strict';
// The session-close service on an independent SOAP stack (the npm `soap`
// package), for the interoperability test of the library.
//
//   node server.js [PORT] [WSDL] [--exit-with-stdin]
//
// Listens on 127.0.0.1:PORT (default 3738, the library's fixed endpoint)
// with the service that WSDL describes (default: sessionclose.wsdl beside
// this file) and prints "listening on 127.0.0.1:PORT" once it takes requests.
// It stops on SIGTERM or SIGINT and, with --exit-with-stdin, also when its
// standard input ends, so that it does not outlive a test that crashed.
// With VALDRIN_INTEROP_TRACE=1 it prints each request and answer body.

const fs = require('fs');
const http = require('http');
const path = require('path');
const soap = require('soap');

const flags = process.argv.slice(2).filter((arg) => arg.startsWith('--'));
const [portArg, wsdlArg] = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
const port = Number(portArg || 3738);
const wsdlFile = wsdlArg || path.join(__dirname, 'sessionclose.wsdl');

// The returnCode a user gets with the right password.
const users = new Map([
    ['alice', { password: 'wonderland', returnCode: 0 }],
    ['bob', { password: 's3cret', returnCode: 17 }],
    ['R&D <ops> \u00e9', { password: 'caf\u00e9', returnCode: 23 }],
]);
const wrongPassword = 2;
const unknownUser = 3;
const noUser = 4;

// The user for whom the service fails, with a SOAP 1.1 fault and the HTTP
// status 500 that SOAP 1.1 gives a fault (`soap` itself would send 200).
const failingUser = 'mallory';
const failure = {
    faultcode: 'soap:Server',
    faultstring: 'session store unavailable',
    detail: { reason: 'disk full' },
    statusCode: 500,
};

// The password as the library sends it: the bytes of its configuration
// file in Base64, each byte a Latin-1 character.
function decodePassword(encoded) {
    return Buffer.from(encoded, 'base64').toString('latin1');
}

// `soap` hands over an empty element of type xsd:string as "".
function sessionclose(args) {
    const user = args.userName ?? '';
    if (user === failingUser)
        throw { Fault: { ...failure } };  // `soap` deletes statusCode from what it is given
    if (user === '')
        return { returnCode: noUser };
    const entry = users.get(user);
    if (!entry)
        return { returnCode: unknownUser };
    if (decodePassword(args.encodedPassword ?? '') !== entry.password)
        return { returnCode: wrongPassword };
    return { returnCode: entry.returnCode };
}

const service = { sessionclose: { scloseSOAP: { sessionclose } } };

const server = http.createServer((request, response) => {
    response.statusCode = 404;
    response.end();
});
server.listen(port, '127.0.0.1', () => {
    const soapServer = soap.listen(server, {
        path: '/axis/services/sessionclose',
        services: service,
        xml: fs.readFileSync(wsdlFile, 'utf8'),
        callback: (error) => {
            if (error) {
                console.error(`cannot serve ${wsdlFile}: ${error}`);
                process.exit(1);
            }
            console.log(`listening on 127.0.0.1:${port}`);
        },
    });
    if (process.env.VALDRIN_INTEROP_TRACE === '1')
        soapServer.log = (type, data) => {
            if (type === 'received' || type === 'replied')
                console.log(`${type}: ${typeof data === 'string' ? data : JSON.stringify(data)}`);
        };
});
server.on('error', (error) => {
    console.error(`cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
});

function stop() {
    server.close(() => process.exit(0));
    server.closeAllConnections();
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
if (flags.includes('--exit-with-stdin')) {
    process.stdin.on('end', stop);
    process.stdin.resume();
}
