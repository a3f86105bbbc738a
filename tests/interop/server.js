'use strict';
// The session-close service on an independent SOAP stack (the npm `soap`
// package), for the interoperability test of the library.
//
//   node server.js [PORT] [WSDL]
//
// Listens on 127.0.0.1:PORT (default 3738, the library's fixed endpoint)
// with the service that WSDL describes (default: sessionclose.wsdl beside
// this file), answers from users.json beside it, and prints "listening on
// 127.0.0.1:PORT" once it takes requests. It stops on SIGTERM or SIGINT.
// With VALDRIN_INTEROP_TRACE=1 it prints each request and answer body.

const fs = require('fs');
const http = require('http');
const path = require('path');
const soap = require('soap');

const [portArg, wsdlArg] = process.argv.slice(2);
const port = Number(portArg || 3738);
const wsdlFile = wsdlArg || path.join(__dirname, 'sessionclose.wsdl');

const contract = JSON.parse(fs.readFileSync(path.join(__dirname, 'users.json'), 'utf8'));
const users = new Map(Object.entries(contract.users));

// The password as the library sends it: the bytes of its configuration
// file in Base64, each byte a Latin-1 character.
function decodePassword(encoded) {
    return Buffer.from(encoded, 'base64').toString('latin1');
}

// `soap` hands over an empty element of type xsd:string as "".
function sessionclose(args) {
    const user = args.userName ?? '';
    if (user === contract.failingUser) {
        // `soap` itself would send a fault with status 200.
        throw {
            Fault: {
                faultcode: `soap:${contract.fault.code}`,
                faultstring: contract.fault.string,
                detail: contract.fault.detail,
                statusCode: 500,
            },
        };
    }
    if (user === '')
        return { returnCode: contract.noUser };
    const entry = users.get(user);
    if (!entry)
        return { returnCode: contract.unknownUser };
    if (decodePassword(args.encodedPassword ?? '') !== entry.password)
        return { returnCode: contract.wrongPassword };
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
